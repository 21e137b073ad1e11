#pragma once

#include "Kivro/Platform/Notifications.h"

#include <QDBusConnection>

namespace kivro {

// org.freedesktop.Notifications on the session bus. The protocol has no permission to ask for and
// no request identifier to send; the server picks the notification's id.
class FreedesktopNotifications final : public Notifications {
public:
    explicit FreedesktopNotifications(QDBusConnection bus = QDBusConnection::sessionBus())
        : m_bus(std::move(bus)) {}

    void post(const QString& summary, const QString& body) override;

private:
    QDBusConnection m_bus;
};

} // namespace kivro
