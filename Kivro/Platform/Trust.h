#pragma once

#include "Kivro/Platform/Service.h"

#include <QObject>

#include <memory>

namespace kivro {

// What the desktop lets this process do with other apps.
class Trust : public QObject {
    Q_OBJECT
public:
    ~Trust() override = default;

    // Other apps' windows and text fields can be read and written: the accessibility bus is
    // reachable and accessibility is switched on. Asks the desktop and waits for its answer, so it
    // is asked on a worker, never on the GUI thread.
    virtual bool isAccessibilityTrusted() = 0;
    // The same, as last heard from the desktop, without asking: false until it has answered.
    // A change is told by accessibilityChanged.
    virtual bool accessibilityOn() const = 0;
    // Asks for accessibility without waiting: switches it on on the accessibility bus, as a screen
    // reader does, so apps start to show their windows to it; accessibilityChanged tells when it
    // took. False when the session bus is not reachable.
    virtual bool requestAccessibility() = 0;
    // Keys and the pointer can be watched whichever app is in front: an X11 display with XInput2.
    virtual bool canMonitorInput() = 0;

signals:
    void accessibilityChanged(bool on);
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
