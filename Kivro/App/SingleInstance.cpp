#include "Kivro/App/SingleInstance.h"

#include "Kivro/Base/ShortcutAction.h"
#include "Kivro/Platform/ProductPaths.h"
#include "KivroCore/Support/Log.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QLockFile>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace kivro {

namespace {
constexpr int kConnectMs = 1000;

bool sameUser(int fd) {
    ucred peer{};
    socklen_t length = sizeof(peer);
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0)
        return false;
    return peer.uid == ::getuid();
}
} // namespace

SingleInstance::SingleInstance(std::filesystem::path runtimeFolder, QObject* parent)
    : QObject(parent), m_folder(std::move(runtimeFolder)) {}

SingleInstance::~SingleInstance() {
    stopListening();
}

void SingleInstance::stopListening() {
    if (m_listenFd < 0)
        return;
    delete m_notifier;
    m_notifier = nullptr;
    ::close(m_listenFd);
    m_listenFd = -1;
    if (m_spareFd >= 0)
        ::close(m_spareFd);
    m_spareFd = -1;
    ::unlink(socketPath().c_str());
}

bool SingleInstance::listen(const std::string& path) {
    sockaddr_un address{};
    if (path.size() >= sizeof(address.sun_path)) {
        m_error = QStringLiteral("the instance socket path is too long");
        return false;
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // Only this user may connect: the socket is private from the moment it exists.
    const mode_t previousMask = ::umask(0177);
    const int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    const int bindError = errno;
    ::umask(previousMask);
    if (bound != 0 || ::listen(fd, SOMAXCONN) != 0) {
        m_error = QString::fromLocal8Bit(std::strerror(bound != 0 ? bindError : errno));
        ::close(fd);
        return false;
    }
    m_listenFd = fd;
    m_spareFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SingleInstance::accept);
    return true;
}

SingleInstance::Outcome SingleInstance::claim(const QStringList& files, const QString& action) {
    m_error.clear();
    if (auto failed = ProductPaths::ensureFolder(m_folder)) {
        m_error = QString::fromStdString(*failed);
        return Outcome::Unguarded;
    }
    // Two launches at once must not both decide to be the first.
    QLockFile lock(QString::fromStdString((m_folder / "instance.lock").string()));
    if (!lock.tryLock(kTimeoutMs)) {
        m_error = QStringLiteral("another launch holds the instance lock");
        return Outcome::Unguarded;
    }
    const QString path = QString::fromStdString(socketPath().string());
    {
        QLocalSocket probe;
        probe.connectToServer(path);
        if (probe.waitForConnected(kConnectMs)) {
            probe.disconnectFromServer();
            return forward(files, action) ? Outcome::Forwarded : Outcome::ForwardFailed;
        }
    }
    // Nobody answers: a socket file left there belongs to an instance that died.
    ::unlink(path.toLocal8Bit().constData());
    if (!listen(path.toStdString()))
        return Outcome::Unguarded;
    return Outcome::Primary;
}

bool SingleInstance::forward(const QStringList& files, const QString& action) {
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(socketPath().string()));
    if (!socket.waitForConnected(kConnectMs)) {
        m_error = socket.errorString();
        return false;
    }
    QJsonObject message{{"files", QJsonArray::fromStringList(files)}};
    if (!action.isEmpty())
        message.insert("action", action);
    socket.write(QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n');
    if (!socket.waitForBytesWritten(kTimeoutMs)) {
        m_error = socket.errorString();
        return false;
    }
    QByteArray answer;
    while (!answer.contains('\n')) {
        if (!socket.waitForReadyRead(kTimeoutMs)) {
            m_error = QStringLiteral("the running instance did not answer");
            return false;
        }
        answer += socket.readAll();
    }
    if (!answer.startsWith("ok\n")) {
        m_error = action.isEmpty()
                      ? QStringLiteral("the running instance refused the files")
                      : QStringLiteral("the running instance does not know the action \"%1\"").arg(action);
        return false;
    }
    return true;
}

void SingleInstance::accept() {
    // A failed accept drops that one connection and never ends the server.
    for (int round = 0; round < 64; ++round) {
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd >= 0) {
            adopt(fd);
            continue;
        }
        const int error = errno;
        if (error == EINTR || error == ECONNABORTED)
            continue;
        if (error == EAGAIN || error == EWOULDBLOCK)
            return;
        if (!m_loggedAcceptFailure) {
            m_loggedAcceptFailure = true;
            log::warning("instance", std::string("cannot accept a hand-over from another launch: ") +
                                         std::strerror(error) + "; dropping it and listening on");
        }
        if ((error == EMFILE || error == ENFILE) && m_spareFd >= 0) {
            ::close(m_spareFd);
            const int dropped = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (dropped >= 0)
                ::close(dropped);
            m_spareFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
            if (dropped >= 0 && m_spareFd >= 0)
                continue;
        } else if (m_spareFd < 0) {
            m_spareFd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        }
        // Nothing could be dropped: rest a moment rather than wake again at once.
        m_notifier->setEnabled(false);
        QTimer::singleShot(100, this, [this] {
            if (m_notifier)
                m_notifier->setEnabled(true);
        });
        return;
    }
}

void SingleInstance::adopt(int fd) {
    if (!sameUser(fd)) {
        ::close(fd);
        return;
    }
    std::erase_if(m_connections, [](const QPointer<QLocalSocket>& s) { return s.isNull(); });
    while (m_connections.size() >= kMaxConnections) {
        if (QLocalSocket* oldest = m_connections.front())
            oldest->abort();
        m_connections.pop_front();
    }
    auto* socket = new QLocalSocket(this);
    if (!socket->setSocketDescriptor(fd)) {
        ::close(fd);
        delete socket;
        return;
    }
    m_connections.push_back(socket);
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    auto* deadline = new QTimer(socket);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, socket, &QLocalSocket::abort);
    deadline->start(kTimeoutMs);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
    if (socket->bytesAvailable() > 0)
        read(socket);
}

void SingleInstance::read(QLocalSocket* socket) {
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > kMaxMessageBytes)
            socket->abort();
        return;
    }
    const QByteArray line = socket->readLine(kMaxMessageBytes);
    disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
    const QJsonDocument document = QJsonDocument::fromJson(line.trimmed());
    const QJsonValue list = document.object().value("files");
    const QJsonValue action = document.object().value("action");
    // An action comes from a launch of another build perhaps: one this build does not know is refused.
    const bool actionFits =
        action.isUndefined() || (action.isString() && ShortcutAction::find(action.toString()));
    if (!document.isObject() || !list.isArray() || !actionFits) {
        socket->write("error\n");
        socket->disconnectFromServer();
        return;
    }
    QStringList files;
    for (const QJsonValue& value : list.toArray()) {
        const QString path = value.toString();
        // A launch hands over absolute paths only; anything else cannot be resolved here.
        if (path.startsWith('/'))
            files.append(path);
    }
    socket->write("ok\n");
    socket->flush();
    socket->disconnectFromServer();
    if (!files.isEmpty() || action.isUndefined())
        emit filesReceived(files);
    if (action.isString())
        emit actionReceived(action.toString());
}

} // namespace kivro
