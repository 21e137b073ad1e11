#include "Kivro/Platform/Notifications.h"

namespace kivro::Platform {

namespace backend {
std::unique_ptr<Notifications> makeNotifications();
}

namespace {
std::unique_ptr<Notifications>& slot() {
    static std::unique_ptr<Notifications> instance;
    return instance;
}
} // namespace

Notifications& notifications() {
    if (!slot())
        slot() = backend::makeNotifications();
    return *slot();
}

void setNotifications(std::unique_ptr<Notifications> notifications) {
    slot() = std::move(notifications);
}

} // namespace kivro::Platform
