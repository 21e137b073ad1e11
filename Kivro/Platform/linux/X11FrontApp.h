#pragma once

#include "Kivro/Platform/FrontApp.h"

#include <xcb/xcb.h>

#include <mutex>
#include <optional>
#include <string>

namespace kivro {

// The active window from EWMH (_NET_ACTIVE_WINDOW, _NET_WM_PID, WM_CLASS, the toolkits' desktop-file
// hints), the program from /proc, the name from its desktop entry. Its own X connection makes it
// safe to ask from any thread; activation follows the window system's signal.
class X11FrontApp final : public FrontApp {
    Q_OBJECT
public:
    X11FrontApp();
    ~X11FrontApp() override;

    std::optional<RunningApp> current() override;

    // The app of any window on `connection`: its _NET_WM_PID, WM_CLASS and the toolkits'
    // desktop-file hints, the program from /proc, the name from its desktop entry. Without any of
    // these the pid is 0 and the app id and name are empty.
    static RunningApp appOf(xcb_connection_t* connection, xcb_window_t window);
    // The app a selection owner's window, or its client leader, names. A window that says nothing (a
    // command-line tool's bare window) names no app.
    static std::optional<RunningApp> ownerOf(xcb_connection_t* connection, xcb_window_t window);

    // The Name of a desktop entry `<id>.desktop` in the XDG application folders; empty when none.
    static std::string desktopEntryName(const std::string& id);
    // The program of process `pid` from /proc; empty when unknown.
    static std::string executableOf(std::int64_t pid);
    // Whether the program at `executable` is an Electron app: resources/app.asar beside it.
    static bool isElectronExecutable(const std::string& executable);

private:
    std::mutex m_mutex;
    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = 0;
};

} // namespace kivro
