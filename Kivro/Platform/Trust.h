#pragma once

#include "Kivro/Platform/Service.h"

#include <memory>

namespace kivro {

// What the desktop lets this process do with other apps.
class Trust {
public:
    virtual ~Trust() = default;

    // Other apps' windows and text fields can be read and written: the accessibility bus is
    // reachable and accessibility is switched on.
    virtual bool isAccessibilityTrusted() = 0;
    // Asks for accessibility: switches it on on the accessibility bus, as a screen reader does, so
    // apps start to show their windows to it. False when the bus is not reachable.
    virtual bool requestAccessibility() = 0;
    // Keys and the pointer can be watched whichever app is in front: an X11 display with XInput2.
    virtual bool canMonitorInput() = 0;
};

namespace Platform {
template <> std::unique_ptr<Trust> backend::make<Trust>();
inline Trust& trust() {
    return service<Trust>();
}
inline void setTrust(std::unique_ptr<Trust> trust) {
    setService(std::move(trust));
}
} // namespace Platform

} // namespace kivro
