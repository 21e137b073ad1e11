#pragma once

#include "Kivro/Platform/LockEvents.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace kivro {

// Hears the screen savers' ActiveChanged (the freedesktop and GNOME names) on the session bus and
// logind's LockedHint of this session on the system bus. Only the services' own owners are heard.
class DBusLockEvents final : public LockEvents {
    Q_OBJECT
public:
    explicit DBusLockEvents(QDBusConnection session = QDBusConnection::sessionBus(),
                            QDBusConnection system = QDBusConnection::systemBus());

    bool start() override;

private slots:
    void onActiveChanged(bool active);
    void onSessionProperties(const QString& interface, const QVariantMap& changed,
                             const QStringList& invalidated);

private:
    void followLogind();

    QDBusConnection m_session;
    QDBusConnection m_system;
    bool m_started = false;
};

} // namespace kivro
