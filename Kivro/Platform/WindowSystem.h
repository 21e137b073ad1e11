#pragma once

#include "Kivro/Platform/Service.h"

#include <QObject>
#include <QRect>
#include <QRegion>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace kivro {

// What the notch needs from the window manager: floating panels on every desktop, input that
// falls through outside their shape, keyboard focus on request and back, and whether the active
// window of another program is full screen.
class WindowSystem : public QObject {
    Q_OBJECT
public:
    using WindowId = std::uint64_t;

    using QObject::QObject;

    // Before each show: the panel stays above other windows, on every desktop, out of task lists,
    // and compositors draw no shadow for it.
    virtual void preparePanel(QWidget* panel) = 0;
    // Clicks and hover reach the panel only inside `region` (panel coordinates).
    virtual void setInputRegion(QWidget* panel, const QRegion& region) = 0;
    // Runs `change` (the panel's new place, size and shape) as one step for whoever draws the
    // screen: neither a compositor nor the screen itself shows the panel moved but not yet resized,
    // or with its old shape at its new place.
    virtual void changePanel(QWidget* panel, const std::function<void()>& change) {
        (void)panel;
        change();
    }
    // Whether a compositor blends translucent windows; without one a panel must clip itself to
    // its shape.
    virtual bool isCompositing() const = 0;

    // The active window, when it belongs to another program.
    virtual std::optional<WindowId> activeWindow() const = 0;
    // Makes `window` active again; false when it is gone.
    virtual bool activate(WindowId window) = 0;
    // Gives the panel keyboard focus, or takes its ability to get focus away again.
    virtual void setPanelFocus(QWidget* panel, bool focus) = 0;
    virtual bool isPanelFocused(const QWidget* panel) const = 0;
    // The panel lets go of the keyboard it took, for the desktop to give it back to the window that
    // had it: one the app cannot name or activate itself (a native Wayland window).
    virtual void returnKeyboard(QWidget* panel) { (void)panel; }

    // Whether the active window of another program fills `screen` (global Qt coordinates) in
    // full-screen mode.
    virtual bool isFullScreenOn(const QRect& screen) const = 0;

    // The app id (as AppIdentity gives it) of a window; nothing when it cannot be told.
    virtual std::optional<std::string> appIdOf(WindowId window) const {
        (void)window;
        return std::nullopt;
    }
    // The managed top-level windows of every program, oldest first.
    virtual std::vector<WindowId> clientWindows() const { return {}; }
    // Calls `done(true)` once the program of `window` has handled all input sent to it before (it
    // answers a ping behind that input), `done(false)` when it cannot be asked (at once) or has not
    // answered within `seconds`.
    virtual void whenHandled(WindowId window, double seconds, std::function<void(bool answered)> done) {
        (void)window;
        (void)seconds;
        done(false);
    }

signals:
    // Another window became active, the active window changed its state, or the desktop changed.
    void activeWindowChanged();
    void desktopChanged();
};

namespace Platform {
template <> std::unique_ptr<WindowSystem> backend::make<WindowSystem>();
inline WindowSystem& windowSystem() {
    return service<WindowSystem>();
}
inline void setWindowSystem(std::unique_ptr<WindowSystem> windowSystem) {
    setService(std::move(windowSystem));
}
} // namespace Platform

} // namespace kivro
