#pragma once

#include "Kivro/Platform/Service.h"

#include <QObject>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace kivro {

// An app that owns a window on screen.
struct RunningApp {
    std::uint64_t window = 0;   // its active window
    std::int64_t pid = 0;       // 0 when the window does not say
    std::string appId;          // AppIdentity's id: a known app's bundle identifier, else its Linux id
    std::string name;           // its desktop entry's name, else its window class; may be empty
    std::string executable;     // the program's path; empty when unknown
    bool electron = false;      // built on Electron: resources/app.asar beside the program
    bool nativeWayland = false; // a Wayland client: X11 neither sees its window nor sends it keys

    bool operator==(const RunningApp&) const = default;
};

// Which app is in front. Safe to ask from any thread once Platform::frontApp() has been called on
// the GUI thread; activated() is emitted there.
class FrontApp : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The app of the active window; nothing without one (or without a display).
    virtual std::optional<RunningApp> current() = 0;

signals:
    // Another window became active.
    void activated();
};

// Whether the screen is locked. Safe to ask from any thread.
class ScreenLock {
public:
    virtual ~ScreenLock() = default;
    virtual bool isLocked() = 0;
};

namespace Platform {
template <> std::unique_ptr<FrontApp> backend::make<FrontApp>();
inline FrontApp& frontApp() {
    return service<FrontApp>();
}
inline void setFrontApp(std::unique_ptr<FrontApp> frontApp) {
    setService(std::move(frontApp));
}
template <> std::unique_ptr<ScreenLock> backend::make<ScreenLock>();
inline ScreenLock& screenLock() {
    return service<ScreenLock>();
}
inline void setScreenLock(std::unique_ptr<ScreenLock> screenLock) {
    setService(std::move(screenLock));
}
} // namespace Platform

} // namespace kivro
