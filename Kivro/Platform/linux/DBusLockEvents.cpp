#include "Kivro/Platform/linux/DBusLockEvents.h"

#include "Kivro/Platform/linux/DBusCalls.h"

#include <QDBusObjectPath>
#include <QLoggingCategory>

#include <unistd.h>

namespace kivro {

namespace {
Q_LOGGING_CATEGORY(lcLock, "com.nelu.kivro.lock")

constexpr int kCallTimeoutMs = 2000;
const QString kLogind = QStringLiteral("org.freedesktop.login1");
} // namespace

DBusLockEvents::DBusLockEvents(QDBusConnection session, QDBusConnection system)
    : m_session(std::move(session)), m_system(std::move(system)) {}

bool DBusLockEvents::start() {
    if (m_started)
        return true;
    bool heard = false;
    if (m_session.isConnected()) {
        for (const QString& service :
             {QStringLiteral("org.freedesktop.ScreenSaver"), QStringLiteral("org.gnome.ScreenSaver")}) {
            heard = m_session.connect(service, QString(), service, QStringLiteral("ActiveChanged"), this,
                                      SLOT(onActiveChanged(bool))) ||
                    heard;
        }
    }
    if (m_system.isConnected()) {
        // The session's path comes later: logind is asked without waiting.
        followLogind();
        heard = true;
    }
    if (!heard)
        qCInfo(lcLock) << "no screen lock service can be heard; no greeting after a lock";
    m_started = heard;
    return heard;
}

void DBusLockEvents::followLogind() {
    const QString manager = QStringLiteral("/org/freedesktop/login1");
    const QString managerInterface = QStringLiteral("org.freedesktop.login1.Manager");
    const QByteArray id = qgetenv("XDG_SESSION_ID");
    QDBusMessage call =
        id.isEmpty()
            ? QDBusMessage::createMethodCall(kLogind, manager, managerInterface,
                                             QStringLiteral("GetSessionByPID"))
                  << quint32(::getpid())
            : QDBusMessage::createMethodCall(kLogind, manager, managerInterface, QStringLiteral("GetSession"))
                  << QString::fromUtf8(id);
    dbus::send(
        m_system, call, this,
        [this](const QDBusMessage& reply) {
            if (!dbus::isReply(reply) || reply.arguments().isEmpty())
                return;
            const QString path = reply.arguments().first().value<QDBusObjectPath>().path();
            if (path.isEmpty())
                return;
            // Heard only from the sender that named the session: logind's own connection.
            m_system.connect(reply.service(), path, QStringLiteral("org.freedesktop.DBus.Properties"),
                             QStringLiteral("PropertiesChanged"), this,
                             SLOT(onSessionProperties(QString, QVariantMap, QStringList)));
        },
        kCallTimeoutMs);
}

void DBusLockEvents::onActiveChanged(bool active) {
    emit lockChanged(active);
}

void DBusLockEvents::onSessionProperties(const QString& interface, const QVariantMap& changed,
                                         const QStringList&) {
    if (interface != QLatin1String("org.freedesktop.login1.Session"))
        return;
    const auto hint = changed.constFind(QStringLiteral("LockedHint"));
    if (hint != changed.constEnd() && hint->metaType().id() == QMetaType::Bool)
        emit lockChanged(hint->toBool());
}

namespace Platform::backend {
template <> std::unique_ptr<LockEvents> make<LockEvents>() {
    return std::make_unique<DBusLockEvents>();
}
} // namespace Platform::backend

} // namespace kivro
