#pragma once

#include "Kivro/Base/NotchTab.h"
#include "Kivro/Platform/DelayedTask.h"
#include "Kivro/Platform/WindowSystem.h"
#include "Kivro/Shell/NotchEnvironment.h"
#include "KivroCore/Notch/Geometry.h"

#include <QObject>
#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <QRect>

#include <cstdint>
#include <memory>
#include <optional>

namespace kivro {

class NotchPages;

class NotchPanel;
class NotchState;
class NotchView;

// One notch on one display: its panel, its view state and when it expands and collapses. A notch
// opened explicitly (a click on it, open()) is sticky: it stays open when the pointer leaves and
// closes only when dismissed. GUI thread only.
class NotchWindow final : public QObject {
    Q_OBJECT
public:
    static constexpr double kHoverDelay = 0.15;
    static constexpr double kDragHoverDelay = 0.06;
    static constexpr double kCollapseDelay = 0.26;
    static constexpr double kSlop = 4;

    // `pages` (kept by the caller, may be null) gives the expanded notch's tabs their content.
    NotchWindow(std::uint32_t displayID, const NotchEnvironment& env, const NotchPages* pages = nullptr,
                QObject* parent = nullptr);
    ~NotchWindow() override;

    std::uint32_t displayID() const { return m_displayID; }
    NotchState& state() const { return *m_state; }
    NotchPanel& panel() const { return *m_panel; }
    NotchView& view() const { return *m_view; }
    bool isSticky() const { return m_sticky; }
    bool isHoverPending() const { return m_hoverTask.isPending(); }
    bool isCollapsePending() const { return m_collapseTask.isPending(); }
    bool isVisible() const;
    // Whether a menu opened from the notch's own content (a card's, a tile's) is up: the notch
    // stays open under it, wherever the pointer goes to reach it.
    bool holdsMenu() const;

    // The only writer of the expanded state. Collapsing hands the keyboard back to the window
    // that had it before open() took it.
    void setExpanded(bool expanded);
    // The click on the collapsed notch: expands it, sticky; on an expanded one, collapses it.
    void toggle();
    // Shows the expanded notch on `tab` (the current tab when absent), sticky, with keyboard focus
    // when `focus`.
    void open(std::optional<NotchTab> tab, bool focus);
    // Every pointer event except a button release; `point` in notch space.
    void mouseMoved(Point point, bool draggingFiles, bool expandOnHover);
    // The one way to close a notch: no longer sticky, then collapsed.
    void collapse();
    // Hands the keyboard back to the window that had it before the notch took it, unless the notch
    // is open (its collapse does that).
    void releaseFocus();

    // Puts the notch's canvas where its geometry says and the panel over the part of it that is
    // drawn; `primaryBottom` converts to Qt coordinates.
    void place(double primaryBottom);
    void orderFront();
    void orderOut();
    // Cancels pending work and closes the panel for good.
    void close();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // A right click on the notch asks for the app's menu at `globalPos` (Qt coordinates).
    void menuRequested(const QPoint& globalPos);
    // The pointer, taken for lost, has been seen moving over the notch.
    void pointerFound();

private:
    // Takes the keyboard for the notch, remembering the window that had it.
    void takeFocus();
    void giveFocusBack();
    Point pointer() const;
    bool pointerLost() const;
    void updateInputRegion();
    void fitPanel();

    std::uint32_t m_displayID;
    std::unique_ptr<NotchState> m_state;
    std::unique_ptr<NotchPanel> m_panel;
    NotchView* m_view;
    DelayedTask m_hoverTask;
    DelayedTask m_collapseTask;
    bool m_sticky = false;
    std::optional<WindowSystem::WindowId> m_previousApp;
    // The notch took the keyboard since it last gave it back.
    bool m_focusTaken = false;
    double m_primaryBottom = 0;
    // Where the pointer was when it left the panel for a window the X server does not know of (a
    // native Wayland one): the server then keeps reporting that place, inside the panel.
    std::optional<QPointF> m_lostAt;
    // The X server is XWayland, which sees the pointer only over X11 windows.
    bool m_xwayland;
    // On XWayland: whether the server has said the pointer came in since the panel was shown, and
    // whether that word still waits for a move to confirm it.
    bool m_enteredSinceShown = false;
    bool m_awaitingMove = false;
    // Where the view lays out and draws the notch, in Qt's global coordinates.
    QRect m_canvas;
    // The menu opened from this notch while it is open.
    QPointer<QWidget> m_menu;
};

} // namespace kivro
