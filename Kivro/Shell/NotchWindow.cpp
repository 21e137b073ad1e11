#include "Kivro/Shell/NotchWindow.h"

#include "Kivro/Base/HUDModel.h"
#include "Kivro/Base/NotchState.h"
#include "Kivro/Kit/NotchPanel.h"
#include "Kivro/Platform/DesktopSession.h"
#include "Kivro/Platform/PointerMonitor.h"
#include "Kivro/Shell/NotchSpace.h"
#include "Kivro/Shell/NotchView.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <utility>

namespace kivro {

NotchWindow::NotchWindow(std::uint32_t displayID, const NotchEnvironment& env, const NotchPages* pages,
                         QObject* parent)
    : QObject(parent), m_displayID(displayID), m_state(std::make_unique<NotchState>()),
      m_panel(std::make_unique<NotchPanel>()), m_xwayland(DesktopSession::isWayland()) {
    m_view = new NotchView(*m_state, env, pages, m_panel.get());
    connect(m_view, &NotchView::shownAreaChanged, this, &NotchWindow::fitPanel);
    m_panel->installEventFilter(this);
    connect(m_state.get(), &NotchState::collapseRequested, this, &NotchWindow::collapse);
    connect(m_state.get(), &NotchState::toggleRequested, this, &NotchWindow::toggle);
    connect(m_state.get(), &NotchState::keyboardRequested, this, [this] {
        if (m_state->expanded())
            takeFocus();
    });
    connect(m_state.get(), &NotchState::menuRequested, this, [this](const QPoint& globalPos) {
        // The menu has the keyboard with the notch: Escape reaches it, and a click into another
        // app takes the focus away, the one sign of that click a desktop gives an X11 app.
        takeFocus();
        emit menuRequested(globalPos);
        m_menu = QApplication::activePopupWidget();
        if (m_menu)
            m_menu->installEventFilter(this);
        else
            releaseFocus();
    });
    connect(qApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* focused) {
        // The desktop may grant the focus the notch asked for after it had closed already (a menu
        // closed at once on a loaded desktop): the closed notch gives it back, or what the user
        // types next is lost on it.
        if (focused && m_xwayland && focused == m_panel->windowHandle() && !m_focusTaken && !m_menu &&
            !m_state->expanded()) {
            QTimer::singleShot(0, this, [this] {
                if (m_focusTaken || m_state->expanded() || !m_panel->isActiveWindow())
                    return;
                Platform::windowSystem().setPanelFocus(m_panel.get(), false);
                Platform::windowSystem().returnKeyboard(m_panel.get());
            });
        }
        if (focused)
            return;
        if (!m_menu) {
            // On XWayland, the one sign of a click into a native window is that app taking the
            // keyboard from the notch its click opened.
            if (m_xwayland && m_sticky && m_state->expanded())
                collapse();
            return;
        }
        // Another app has the keyboard: the menu and its submenus close, as after a click outside.
        while (QWidget* popup = QApplication::activePopupWidget()) {
            if (!popup->close())
                break;
        }
    });
    connect(m_panel.get(), &NotchPanel::pointerEntered, this, [this] {
        // XWayland keeps the pointer where it last saw it, and tells a window shown there later that
        // the pointer came in, wherever it really is. Where it does come in, a move follows at once.
        if (!m_xwayland || m_enteredSinceShown)
            return;
        m_enteredSinceShown = true;
        m_awaitingMove = true;
        m_lostAt = Platform::pointerMonitor().position();
    });
    connect(m_panel.get(), &NotchPanel::pointerMoved, this, [this] {
        m_awaitingMove = false;
        if (!m_lostAt)
            return;
        m_lostAt.reset();
        emit pointerFound();
    });
    // A window manager may take the input shape along only once it has framed the window.
    connect(m_panel.get(), &NotchPanel::exposed, this, &NotchWindow::updateInputRegion);
    // What the notch was told before it was on screen is shown from now on.
    connect(m_panel.get(), &NotchPanel::exposed, &env.hud, [&hud = env.hud] { hud.onScreen(); });
}

NotchWindow::~NotchWindow() {
    close();
}

bool NotchWindow::isVisible() const {
    return m_panel->isVisible();
}

bool NotchWindow::holdsMenu() const {
    // A menu's parent chain leads through the button that opened it, and a submenu's through its menu.
    for (const QWidget* w = QApplication::activePopupWidget(); w; w = w->parentWidget())
        if (w == m_panel.get())
            return true;
    return false;
}

namespace {
// Where a pointer the notch cannot see is: off every notch.
constexpr Point kNowhere{-1e9, -1e9};
} // namespace

Point NotchWindow::pointer() const {
    if (pointerLost())
        return kNowhere;
    return NotchSpace::fromQtPixel(Platform::pointerMonitor().position(), m_primaryBottom);
}

bool NotchWindow::pointerLost() const {
    return m_lostAt && Platform::pointerMonitor().position() == *m_lostAt;
}

bool NotchWindow::eventFilter(QObject* watched, QEvent* event) {
    if (m_menu && watched == m_menu && event->type() == QEvent::Hide) {
        m_menu->removeEventFilter(this);
        m_menu = nullptr;
        // After what a chosen entry does, which may open the notch with the keyboard itself.
        QTimer::singleShot(0, this, &NotchWindow::releaseFocus);
    } else if (watched == m_panel.get() && event->type() == QEvent::Enter && !m_awaitingMove) {
        m_lostAt.reset();
    } else if (watched == m_panel.get() && event->type() == QEvent::Leave) {
        // Left for a place the X server sees, the pointer is outside the panel or over a window
        // above it; still over the panel, it has gone where the server cannot follow. Our own
        // menus and tooltips over the panel keep the notch as it is.
        const QPoint at = Platform::pointerMonitor().position().toPoint();
        const QList<QWidget*> tops = QApplication::topLevelWidgets();
        const bool ours = std::any_of(tops.begin(), tops.end(), [&](const QWidget* top) {
            return top != m_panel.get() && top->isVisible() && top->geometry().contains(at);
        });
        if (m_panel->geometry().contains(at) && !ours)
            m_lostAt = Platform::pointerMonitor().position();
    }
    return QObject::eventFilter(watched, event);
}

void NotchWindow::updateInputRegion() {
    // The panel takes the pointer only over the shape it shows (plus the slop); clicks on the rest
    // of its transparent canvas reach the windows below.
    const NotchGeometry& g = m_state->geometry();
    const Rect shape = g.visibleRect(m_state->expanded()).insetBy(-kSlop, -kSlop);
    const Rect frame = g.panelFrame();
    const QPoint origin = m_view->shownArea().topLeft();
    const QRectF local(shape.minX() - frame.minX() - origin.x(), frame.maxY() - shape.maxY() - origin.y(),
                       shape.width(), shape.height());
    Platform::windowSystem().setInputRegion(m_panel.get(), QRegion(local.toAlignedRect()));
}

void NotchWindow::fitPanel() {
    // The window covers only the part of the canvas that is drawn: some desktops pass the pointer
    // to the windows below by the window's extent alone, whatever its input region says.
    const QRect area = m_view->shownArea();
    // The window first: the view moved inside the old one would be shown shifted out of it.
    Platform::windowSystem().changePanel(m_panel.get(), [&] {
        m_panel->setGeometry(QRect(m_canvas.topLeft() + area.topLeft(), area.size()));
        m_view->move(-area.topLeft());
        if (isVisible())
            updateInputRegion();
    });
}

void NotchWindow::setExpanded(bool expanded) {
    if (m_state->expanded() == expanded)
        return;
    m_state->setExpanded(expanded);
    updateInputRegion();
    if (expanded)
        return;
    m_sticky = false;
    giveFocusBack();
}

void NotchWindow::takeFocus() {
    WindowSystem& windows = Platform::windowSystem();
    if (!m_focusTaken) {
        m_previousApp = windows.activeWindow();
        m_focusTaken = true;
    }
    windows.setPanelFocus(m_panel.get(), true);
}

void NotchWindow::giveFocusBack() {
    WindowSystem& windows = Platform::windowSystem();
    const bool taken = std::exchange(m_focusTaken, false);
    // Not while another app has taken the keyboard itself (the click that closed the notch).
    const bool returned =
        taken && windows.isPanelFocused(m_panel.get()) && m_previousApp && windows.activate(*m_previousApp);
    m_previousApp.reset();
    windows.setPanelFocus(m_panel.get(), false);
    // A window the notch cannot activate (a native one, under XWayland) gets the keyboard back from
    // the desktop, and what the user types next is not lost on the closed notch.
    if (taken && !returned)
        windows.returnKeyboard(m_panel.get());
}

void NotchWindow::releaseFocus() {
    if (!m_state->expanded())
        giveFocusBack();
}

void NotchWindow::toggle() {
    const bool wasExpanded = m_state->expanded();
    if (!wasExpanded && !isVisible())
        orderFront();
    m_sticky = !wasExpanded;
    setExpanded(!wasExpanded);
    if (m_sticky && m_xwayland)
        takeFocus();
}

void NotchWindow::open(std::optional<NotchTab> tab, bool focus) {
    if (tab)
        m_state->setTab(*tab);
    if (!isVisible())
        orderFront();
    m_sticky = true;
    setExpanded(true);
    if (focus)
        takeFocus();
}

void NotchWindow::mouseMoved(Point point, bool draggingFiles, bool expandOnHover) {
    if (!isVisible())
        return;
    if (pointerLost())
        point = kNowhere;
    const bool inside = m_state->geometry().contains(point, m_state->expanded(), kSlop);
    if (inside) {
        m_collapseTask.cancel();
        if (!m_state->expanded() && !m_hoverTask.isPending() && (expandOnHover || draggingFiles)) {
            m_hoverTask.start(draggingFiles ? kDragHoverDelay : kHoverDelay, [this] {
                if (m_state->geometry().contains(pointer(), false, kSlop))
                    setExpanded(true);
            });
        }
        return;
    }
    m_hoverTask.cancel();
    if (m_state->expanded() && !m_sticky && !m_collapseTask.isPending()) {
        m_collapseTask.start(kCollapseDelay, [this] {
            if (m_sticky || m_state->dropTargeted() || holdsMenu())
                return;
            if (!m_state->geometry().contains(pointer(), true, kSlop))
                setExpanded(false);
        });
    }
}

void NotchWindow::collapse() {
    m_sticky = false;
    setExpanded(false);
}

void NotchWindow::place(double primaryBottom) {
    m_primaryBottom = primaryBottom;
    const QRectF frame = NotchSpace::toQt(m_state->geometry().panelFrame(), primaryBottom);
    m_canvas =
        QRect(static_cast<int>(std::lround(frame.x())), static_cast<int>(std::lround(frame.y())),
              static_cast<int>(std::lround(frame.width())), static_cast<int>(std::lround(frame.height())));
    m_view->resize(m_canvas.size());
    fitPanel();
}

void NotchWindow::orderFront() {
    m_enteredSinceShown = false;
    Platform::windowSystem().preparePanel(m_panel.get());
    // Before the window is mapped, so the window manager takes the shape along when it frames it.
    updateInputRegion();
    m_panel->show();
    m_panel->raise();
}

void NotchWindow::orderOut() {
    m_panel->hide();
}

void NotchWindow::close() {
    m_hoverTask.cancel();
    m_collapseTask.cancel();
    if (m_panel) {
        m_panel->hide();
        m_panel->close();
    }
}

} // namespace kivro
