#pragma once

#include <string_view>

namespace kivro {

// Which kind of graphical session the app runs in. In a Wayland session the app is an X11 client of
// XWayland: it sees only other X11 clients, so what watches the whole desktop takes another way
// there or is off.
enum class SessionKind { x11, wayland };

class DesktopSession {
public:
    // XDG_SESSION_TYPE when it names x11 or wayland, else whether WAYLAND_DISPLAY is set.
    static SessionKind kindFrom(std::string_view sessionType, std::string_view waylandDisplay);
    // The session of this process's environment.
    static SessionKind current();
    static bool isWayland() { return current() == SessionKind::wayland; }

    // In a Wayland session, asks Qt for its xcb platform (unless another one than Wayland was asked
    // for): the notch is an override-redirect X11 window, which GNOME and KDE place where it asks.
    // Call before the application object exists.
    static void preferX11Platform();
};

} // namespace kivro
