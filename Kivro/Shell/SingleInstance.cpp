#include "Kivro/Shell/SingleInstance.h"

#include "Kivro/Platform/ProductPaths.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QTimer>

#include <sys/socket.h>
#include <unistd.h>

namespace kivro {

namespace {
constexpr int kConnectMs = 1000;

bool sameUser(QLocalSocket* socket) {
    ucred peer{};
    socklen_t length = sizeof(peer);
    if (::getsockopt(static_cast<int>(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &length) !=
        0)
        return false;
    return peer.uid == ::getuid();
}
} // namespace

SingleInstance::SingleInstance(std::filesystem::path runtimeFolder, QObject* parent)
    : QObject(parent), m_folder(std::move(runtimeFolder)) {}

SingleInstance::~SingleInstance() {
    if (m_server)
        m_server->close();
}

SingleInstance::Outcome SingleInstance::claim(const QStringList& files) {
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
            return forward(files) ? Outcome::Forwarded : Outcome::ForwardFailed;
        }
    }
    // Nobody answers: a socket file left there belongs to an instance that died.
    QLocalServer::removeServer(path);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(path)) {
        m_error = m_server->errorString();
        delete m_server;
        m_server = nullptr;
        return Outcome::Unguarded;
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::accept);
    return Outcome::Primary;
}

bool SingleInstance::forward(const QStringList& files) {
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdString(socketPath().string()));
    if (!socket.waitForConnected(kConnectMs)) {
        m_error = socket.errorString();
        return false;
    }
    QJsonObject message{{"files", QJsonArray::fromStringList(files)}};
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
        m_error = QStringLiteral("the running instance refused the files");
        return false;
    }
    return true;
}

void SingleInstance::accept() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!sameUser(socket)) {
            socket->abort();
            continue;
        }
        auto* deadline = new QTimer(socket);
        deadline->setSingleShot(true);
        connect(deadline, &QTimer::timeout, socket, &QLocalSocket::abort);
        deadline->start(kTimeoutMs);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
        if (socket->bytesAvailable() > 0)
            read(socket);
    }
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
    if (!document.isObject() || !list.isArray()) {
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
    emit filesReceived(files);
}

} // namespace kivro
