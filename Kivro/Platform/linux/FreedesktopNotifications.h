#pragma once

#include "Kivro/Platform/Notifications.h"

namespace kivro {

// org.freedesktop.Notifications on the session bus. The protocol has no permission to ask for and
// no request identifier to send; the server picks the notification's id.
class FreedesktopNotifications final : public Notifications {
public:
    void post(const QString& summary, const QString& body) override;
};

} // namespace kivro
