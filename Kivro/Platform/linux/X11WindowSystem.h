#pragma once

#include "Kivro/Platform/WindowSystem.h"

#include <QPointer>
#include <QWidget>

#include <xcb/xcb.h>

namespace kivro {

// EWMH over XCB. Panel windows are changed through Qt's own X connection, so the changes are
// ordered with Qt's; the desktop is watched and queried through ours.
class X11WindowSystem final : public WindowSystem {
    Q_OBJECT
public:
    X11WindowSystem();
    ~X11WindowSystem() override;

    void preparePanel(QWidget* panel) override;
    void setInputRegion(QWidget* panel, const QRegion& region) override;
    void changePanel(QWidget* panel, const std::function<void()>& change) override;
    bool isCompositing() const override;

    std::optional<WindowId> activeWindow() const override;
    bool activate(WindowId window) override;
    void setPanelFocus(QWidget* panel, bool focus) override;
    bool isPanelFocused(const QWidget* panel) const override;
    void returnKeyboard(QWidget* panel) override;

    bool isFullScreenOn(const QRect& screen) const override;

    // WM_CLASS, the GTK application id and the process's executable, through AppIdentity.
    std::optional<std::string> appIdOf(WindowId window) const override;
    // _NET_CLIENT_LIST.
    std::vector<WindowId> clientWindows() const override;
    // _NET_WM_PING, which the window's program answers in turn with its input.
    void whenHandled(WindowId window, double seconds, std::function<void(bool)> done) override;

private:
    void handle(const xcb_generic_event_t* event);
    xcb_window_t rawActiveWindow() const;
    bool isOurs(xcb_window_t window) const;
    bool exists(xcb_window_t window) const;
    void watchActiveWindow();
    void requestActivation(xcb_window_t window) const;

    int m_handler = 0;
    xcb_window_t m_watched = 0;
    // The panel holding the keyboard by a grab, where the desktop keeps X's focus from panels.
    QPointer<QWidget> m_keyboardPanel;
};

} // namespace kivro
