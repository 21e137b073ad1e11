#include "Kivro/Platform/linux/PortalRemoteKeyboard.h"

#include "Kivro/Platform/linux/PortalRequest.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QLoggingCategory>
#include <QTimer>

#include <memory>
#include <optional>

namespace kivro {

namespace {
Q_LOGGING_CATEGORY(remoteKeysLog, "com.nelu.kivro.paste")

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.RemoteDesktop");
const QString kSession = QStringLiteral("org.freedesktop.portal.Session");
constexpr uint kKeyboard = 1;
constexpr uint kPersistUntilRevoked = 2;
constexpr int kControlL = 0xffe3;
constexpr int kShiftL = 0xffe1;

RemoteKeyboard::Access accessOf(const PortalRequest::Reply& reply) {
    if (!reply.error.isEmpty())
        return reply.missing() ? RemoteKeyboard::Access::missing : RemoteKeyboard::Access::failed;
    return reply.response == 1 ? RemoteKeyboard::Access::refused : RemoteKeyboard::Access::failed;
}
} // namespace

PortalRemoteKeyboard::PortalRemoteKeyboard(const QDBusConnection& bus, KeyStore& store, QObject* parent)
    : QObject(parent), m_bus(bus), m_store(store) {}

void PortalRemoteKeyboard::open(std::function<void(Access)> done) {
    if (m_known) {
        QTimer::singleShot(0, this, [done = std::move(done), access = *m_known] { done(access); });
        return;
    }
    m_waiting.push_back(std::move(done));
    if (m_opening)
        return;
    m_opening = true;
    if (!m_token.isEmpty()) {
        createSession();
        return;
    }
    m_store.data(QString::fromLatin1(kTokenAccount), this, [this](const KeyStore::ReadResult& read) {
        if (read.status == KeyStore::ReadResult::Status::found)
            m_token = QString::fromUtf8(read.data);
        createSession();
    });
}

void PortalRemoteKeyboard::createSession() {
    // A path of its own for each session: one the desktop closed may linger a while.
    static int sessions = 0;
    PortalRequest::call(
        m_bus, kInterface, QStringLiteral("CreateSession"), {},
        {{QStringLiteral("session_handle_token"), QStringLiteral("kivrokeyboard%1").arg(++sessions)}}, this,
        [this](const PortalRequest::Reply& reply) {
            if (!reply.error.isEmpty() || reply.response != 0) {
                finish(accessOf(reply));
                return;
            }
            const QVariant handle = reply.results.value(QStringLiteral("session_handle"));
            // A string by the portal's word, an object path from some desktops.
            m_session = handle.metaType() == QMetaType::fromType<QDBusObjectPath>()
                            ? handle.value<QDBusObjectPath>().path()
                            : handle.toString();
            if (m_session.isEmpty()) {
                finish(Access::failed);
                return;
            }
            m_bus.connect(kService, m_session, kSession, QStringLiteral("Closed"), this,
                          SLOT(sessionClosed()));
            selectDevices();
        });
}

void PortalRemoteKeyboard::selectDevices() {
    QVariantMap options{{QStringLiteral("types"), kKeyboard},
                        {QStringLiteral("persist_mode"), kPersistUntilRevoked}};
    if (!m_token.isEmpty())
        options.insert(QStringLiteral("restore_token"), m_token);
    PortalRequest::call(m_bus, kInterface, QStringLiteral("SelectDevices"),
                        {QVariant::fromValue(QDBusObjectPath(m_session))}, options, this,
                        [this](const PortalRequest::Reply& reply) {
                            if (!reply.error.isEmpty() || reply.response != 0)
                                finish(accessOf(reply));
                            else
                                start();
                        });
}

void PortalRemoteKeyboard::start() {
    PortalRequest::call(m_bus, kInterface, QStringLiteral("Start"),
                        {QVariant::fromValue(QDBusObjectPath(m_session)), QString()}, {}, this,
                        [this](const PortalRequest::Reply& reply) {
                            if (!reply.error.isEmpty() || reply.response != 0) {
                                finish(accessOf(reply));
                                return;
                            }
                            // A token is good for one restore: each start hands out the next one.
                            keepToken(reply.results.value(QStringLiteral("restore_token")).toString());
                            // The user may grant the session without its keyboard.
                            const uint devices = reply.results.value(QStringLiteral("devices")).toUInt();
                            finish(devices & kKeyboard ? Access::ready : Access::refused);
                        });
}

void PortalRemoteKeyboard::keepToken(const QString& token) {
    if (token.isEmpty())
        return;
    m_token = token;
    m_store.set(token.toUtf8(), QString::fromLatin1(kTokenAccount), this,
                [](bool stored) {
                    if (!stored)
                        qCInfo(remoteKeysLog)
                            << "no keyring keeps the desktop's consent to type: it asks again next start";
                });
}

void PortalRemoteKeyboard::finish(Access access) {
    m_opening = false;
    // A failure may pass: the next paste tries again.
    if (access != Access::failed)
        m_known = access;
    if (access != Access::ready) {
        qCInfo(remoteKeysLog) << "the desktop's remote keyboard is not available:"
                              << (access == Access::missing   ? "no portal offers it"
                                  : access == Access::refused ? "the user did not allow it"
                                                              : "it did not start");
        closeSession();
    }
    auto waiting = std::move(m_waiting);
    m_waiting.clear();
    for (auto& done : waiting)
        done(access);
}

void PortalRemoteKeyboard::closeSession() {
    if (m_session.isEmpty())
        return;
    m_bus.disconnect(kService, m_session, kSession, QStringLiteral("Closed"), this, SLOT(sessionClosed()));
    m_bus.asyncCall(QDBusMessage::createMethodCall(kService, m_session, kSession, QStringLiteral("Close")));
    m_session.clear();
}

void PortalRemoteKeyboard::sessionClosed() {
    // The desktop ended it (the user stopped the sharing): the next paste makes a new one.
    m_bus.disconnect(kService, m_session, kSession, QStringLiteral("Closed"), this, SLOT(sessionClosed()));
    m_session.clear();
    if (m_known == Access::ready)
        m_known.reset();
}

void PortalRemoteKeyboard::send(unsigned modifiers, KeySender::Key key, std::function<void(bool)> done) {
    if (m_known != Access::ready) {
        QTimer::singleShot(0, this, [done = std::move(done)] { done(false); });
        return;
    }
    std::vector<int> held;
    if (modifiers & KeySender::control)
        held.push_back(kControlL);
    if (modifiers & KeySender::shift)
        held.push_back(kShiftL);
    std::vector<std::pair<int, uint>> presses;
    for (int keysym : held)
        presses.emplace_back(keysym, 1u);
    presses.emplace_back(static_cast<int>(key), 1u);
    presses.emplace_back(static_cast<int>(key), 0u);
    for (auto it = held.rbegin(); it != held.rend(); ++it)
        presses.emplace_back(*it, 0u);

    struct Progress {
        std::size_t left;
        bool ok = true;
        std::function<void(bool)> done;
    };
    auto progress = std::make_shared<Progress>(Progress{presses.size(), true, std::move(done)});
    const QDBusObjectPath session(m_session);
    // Calls on one connection arrive in the order made.
    for (const auto& [keysym, state] : presses) {
        QDBusMessage message =
            QDBusMessage::createMethodCall(kService, QStringLiteral("/org/freedesktop/portal/desktop"),
                                           kInterface, QStringLiteral("NotifyKeyboardKeysym"));
        message.setArguments({QVariant::fromValue(session), QVariantMap(), keysym, state});
        auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(message), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, progress] {
            watcher->deleteLater();
            if (watcher->isError() && progress->ok) {
                progress->ok = false;
                qCWarning(remoteKeysLog).noquote()
                    << "the desktop turned a key down:" << watcher->error().message();
                // Most likely the session is gone; the next paste makes a new one.
                if (m_known == Access::ready) {
                    m_known.reset();
                    closeSession();
                }
            }
            if (--progress->left == 0)
                progress->done(progress->ok);
        });
    }
}

namespace Platform::backend {
template <> std::unique_ptr<RemoteKeyboard> make<RemoteKeyboard>() {
    return std::make_unique<PortalRemoteKeyboard>(QDBusConnection::sessionBus(), Platform::keyStore());
}
} // namespace Platform::backend

} // namespace kivro
