#pragma once

#include "Kivro/Platform/Service.h"

#include <QString>

#include <memory>

namespace kivro {

// Desktop notifications. Posting never reports back: without a notification service the user simply
// sees none.
class Notifications {
public:
    virtual ~Notifications() = default;

    // Shows a notification at once with the desktop's default sound. `body` is plain text.
    virtual void post(const QString& summary, const QString& body) = 0;
};

namespace Platform {
// The process's notifications: org.freedesktop.Notifications on the session bus.
template <> std::unique_ptr<Notifications> backend::make<Notifications>();
inline Notifications& notifications() {
    return service<Notifications>();
}
// Replaces it (tests; call before anything has used it).
inline void setNotifications(std::unique_ptr<Notifications> notifications) {
    setService(std::move(notifications));
}
} // namespace Platform

} // namespace kivro
