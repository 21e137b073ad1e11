#include "Kivro/Platform/linux/DBusScreenLock.h"

#include "Kivro/Platform/linux/DBusCalls.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QThread>
#include <QVariantMap>

namespace kivro {

namespace {
const QString kLogind = QStringLiteral("org.freedesktop.login1");
const QString kLogindSession = QStringLiteral("org.freedesktop.login1.Session");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kDaemon = QStringLiteral("org.freedesktop.DBus");
} // namespace

DBusScreenLock::DBusScreenLock(QDBusConnection session, QDBusConnection system)
    : m_session(std::move(session)),
      m_system(std::move(system)), m_savers{Saver{QStringLiteral("org.freedesktop.ScreenSaver"),
                                                  QStringLiteral("/org/freedesktop/ScreenSaver")},
                                            Saver{QStringLiteral("org.gnome.ScreenSaver"),
                                                  QStringLiteral("/org/gnome/ScreenSaver")}} {
    // The service may be made on the capture's thread: its signals are heard on the GUI thread's loop.
    if (auto* app = QCoreApplication::instance(); app && thread() != app->thread())
        moveToThread(app->thread());
}

bool DBusScreenLock::isLocked() {
    if (!m_following.exchange(true))
        QMetaObject::invokeMethod(this, &DBusScreenLock::follow, Qt::QueuedConnection);
    return m_locked.load();
}

void DBusScreenLock::follow() {
    if (m_session.isConnected()) {
        auto* watcher = new QDBusServiceWatcher(this);
        watcher->setConnection(m_session);
        watcher->setWatchMode(QDBusServiceWatcher::WatchForOwnerChange);
        for (std::size_t i = 0; i < m_savers.size(); ++i) {
            const Saver& saver = m_savers[i];
            watcher->addWatchedService(saver.name);
            // Heard from any sender and checked against the owner: naming the service here would
            // have the bus asked for its owner while the caller waits.
            m_session.connect(QString(), saver.path, saver.name, QStringLiteral("ActiveChanged"), this,
                              SLOT(onActiveChanged(QDBusMessage)));
            QDBusMessage owner = QDBusMessage::createMethodCall(
                kDaemon, QStringLiteral("/org/freedesktop/DBus"), kDaemon, QStringLiteral("GetNameOwner"));
            owner << saver.name;
            dbus::send(m_session, owner, this, [this, i](const QDBusMessage& reply) {
                if (dbus::isReply(reply) && !reply.arguments().isEmpty() && m_savers[i].owner.isEmpty())
                    ownerChanged(i, reply.arguments().first().toString());
            });
        }
        connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
                [this](const QString& name, const QString&, const QString& newOwner) {
                    for (std::size_t i = 0; i < m_savers.size(); ++i) {
                        if (m_savers[i].name == name)
                            ownerChanged(i, newOwner);
                    }
                });
    }
    followLogind();
}

void DBusScreenLock::ownerChanged(std::size_t saver, const QString& owner) {
    m_savers[saver].owner = owner;
    m_savers[saver].active.reset();
    if (!owner.isEmpty())
        askActive(saver);
    update();
}

void DBusScreenLock::askActive(std::size_t saver) {
    const Saver& s = m_savers[saver];
    // Asked of the owner itself, so the answer is the one whose signals are heard.
    QDBusMessage call = QDBusMessage::createMethodCall(s.owner, s.path, s.name, QStringLiteral("GetActive"));
    dbus::send(m_session, call, this, [this, saver, owner = s.owner](const QDBusMessage& reply) {
        Saver& s = m_savers[saver];
        if (s.owner != owner || !dbus::isReply(reply) || reply.arguments().isEmpty())
            return;
        // A signal heard since the question was sent is newer than this answer.
        if (!s.active)
            s.active = reply.arguments().first().toBool();
        update();
    });
}

void DBusScreenLock::onActiveChanged(const QDBusMessage& message) {
    if (message.arguments().isEmpty())
        return;
    for (Saver& saver : m_savers) {
        if (saver.name == message.interface() && !saver.owner.isEmpty() && saver.owner == message.service()) {
            saver.active = message.arguments().first().toBool();
            update();
        }
    }
}

void DBusScreenLock::followLogind() {
    if (!m_system.isConnected())
        return;
    const QByteArray id = qgetenv("XDG_SESSION_ID");
    QDBusMessage call = QDBusMessage::createMethodCall(kLogind, QStringLiteral("/org/freedesktop/login1"),
                                                       QStringLiteral("org.freedesktop.login1.Manager"),
                                                       QStringLiteral("GetSession"));
    call << (id.isEmpty() ? QStringLiteral("auto") : QString::fromUtf8(id));
    dbus::send(m_system, call, this, [this](const QDBusMessage& reply) {
        if (!dbus::isReply(reply) || reply.arguments().isEmpty())
            return;
        m_logindOwner = reply.service();
        m_sessionPath = reply.arguments().first().value<QDBusObjectPath>().path();
        if (m_sessionPath.isEmpty())
            return;
        m_system.connect(QString(), m_sessionPath, kProperties, QStringLiteral("PropertiesChanged"), this,
                         SLOT(onSessionProperties(QDBusMessage)));
        askLockedHint();
    });
}

void DBusScreenLock::askLockedHint() {
    QDBusMessage get =
        QDBusMessage::createMethodCall(m_logindOwner, m_sessionPath, kProperties, QStringLiteral("Get"));
    get << kLogindSession << QStringLiteral("LockedHint");
    dbus::send(m_system, get, this, [this](const QDBusMessage& reply) {
        if (!dbus::isReply(reply) || reply.arguments().isEmpty())
            return;
        if (!m_lockedHint)
            m_lockedHint = reply.arguments().first().value<QDBusVariant>().variant().toBool();
        update();
    });
}

void DBusScreenLock::onSessionProperties(const QDBusMessage& message) {
    const QVariantList args = message.arguments();
    if (message.service() != m_logindOwner || message.path() != m_sessionPath || args.size() < 3 ||
        args[0].toString() != kLogindSession)
        return;
    const QVariantMap changed = qdbus_cast<QVariantMap>(args[1]);
    if (const auto hint = changed.constFind(QStringLiteral("LockedHint")); hint != changed.constEnd()) {
        m_lockedHint = hint->toBool();
        update();
    } else if (qdbus_cast<QStringList>(args[2]).contains(QStringLiteral("LockedHint"))) {
        m_lockedHint.reset();
        askLockedHint();
    }
}

void DBusScreenLock::update() {
    for (const Saver& saver : m_savers) {
        if (saver.active) {
            m_locked = *saver.active;
            return;
        }
    }
    m_locked = m_lockedHint.value_or(false);
}

namespace Platform::backend {
template <> std::unique_ptr<ScreenLock> make<ScreenLock>() {
    return std::make_unique<DBusScreenLock>();
}
} // namespace Platform::backend

} // namespace kivro
