#pragma once

#include "Kivro/Platform/Accessibility.h"
#include "Kivro/Platform/FrontApp.h"

#include <memory>

namespace kivro {

// The front app where X11 sees only some windows (a Wayland session, whose native windows XWayland
// never shows): the active window from the accessibility bus, the program from /proc, the app id
// and name from the accessible application and its desktop entry. When the front app is an X
// client as well, EWMH gives its X window and WM_CLASS as on X11.
class AccessibleFrontApp final : public FrontApp {
    Q_OBJECT
public:
    // `x11` answers for X clients; may be null.
    explicit AccessibleFrontApp(std::unique_ptr<FrontApp> x11);

    std::optional<RunningApp> current() override;

    // The app of an active window as the bus reports it: `x11App` when that is the same process,
    // else one told from the accessible application's name, its desktop entry and /proc, marked
    // as a native Wayland app.
    static RunningApp appOf(const Accessibility::ActiveWindow& window,
                            const std::optional<RunningApp>& x11App);

private:
    std::unique_ptr<FrontApp> m_x11;
};

} // namespace kivro
