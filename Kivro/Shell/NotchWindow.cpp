#include "Kivro/Shell/NotchWindow.h"

#include "Kivro/Base/NotchState.h"
#include "Kivro/Kit/NotchPanel.h"
#include "Kivro/Platform/PointerMonitor.h"
#include "Kivro/Shell/NotchSpace.h"
#include "Kivro/Shell/NotchView.h"

#include <QVBoxLayout>

#include <cmath>

namespace kivro {

NotchWindow::NotchWindow(std::uint32_t displayID, const NotchEnvironment& env, const NotchPages* pages,
                         QObject* parent)
    : QObject(parent), m_displayID(displayID), m_state(std::make_unique<NotchState>()),
      m_panel(std::make_unique<NotchPanel>()) {
    auto* layout = new QVBoxLayout(m_panel.get());
    layout->setContentsMargins(0, 0, 0, 0);
    m_view = new NotchView(*m_state, env, pages, m_panel.get());
    layout->addWidget(m_view);
    connect(m_state.get(), &NotchState::collapseRequested, this, &NotchWindow::collapse);
    connect(m_state.get(), &NotchState::toggleRequested, this, &NotchWindow::toggle);
    connect(m_state.get(), &NotchState::menuRequested, this, &NotchWindow::menuRequested);
    // A window manager may take the input shape along only once it has framed the window.
    connect(m_panel.get(), &NotchPanel::exposed, this, &NotchWindow::updateInputRegion);
}

NotchWindow::~NotchWindow() {
    close();
}

bool NotchWindow::isVisible() const {
    return m_panel->isVisible();
}

Point NotchWindow::pointer() const {
    return NotchSpace::fromQtPixel(Platform::pointerMonitor().position(), m_primaryBottom);
}

void NotchWindow::updateInputRegion() {
    // The panel takes the pointer only over the shape it shows (plus the slop); clicks on the rest
    // of its transparent canvas reach the windows below.
    const NotchGeometry& g = m_state->geometry();
    const Rect shape = g.visibleRect(m_state->expanded()).insetBy(-kSlop, -kSlop);
    const Rect frame = g.panelFrame();
    const QRectF local(shape.minX() - frame.minX(), frame.maxY() - shape.maxY(), shape.width(),
                       shape.height());
    Platform::windowSystem().setInputRegion(m_panel.get(), QRegion(local.toAlignedRect()));
}

void NotchWindow::setExpanded(bool expanded) {
    if (m_state->expanded() == expanded)
        return;
    m_state->setExpanded(expanded);
    updateInputRegion();
    if (expanded)
        return;
    m_sticky = false;
    WindowSystem& windows = Platform::windowSystem();
    if (windows.isPanelFocused(m_panel.get()) && m_previousApp)
        windows.activate(*m_previousApp);
    m_previousApp.reset();
    windows.setPanelFocus(m_panel.get(), false);
}

void NotchWindow::toggle() {
    const bool wasExpanded = m_state->expanded();
    if (!wasExpanded && !isVisible())
        orderFront();
    m_sticky = !wasExpanded;
    setExpanded(!wasExpanded);
}

void NotchWindow::open(std::optional<NotchTab> tab, bool focus) {
    if (tab)
        m_state->setTab(*tab);
    if (!isVisible())
        orderFront();
    m_sticky = true;
    setExpanded(true);
    if (focus) {
        WindowSystem& windows = Platform::windowSystem();
        m_previousApp = windows.activeWindow();
        windows.setPanelFocus(m_panel.get(), true);
    }
}

void NotchWindow::mouseMoved(Point point, bool draggingFiles, bool expandOnHover) {
    if (!isVisible())
        return;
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
            if (m_sticky || m_state->dropTargeted())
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
    m_panel->setGeometry(
        QRect(static_cast<int>(std::lround(frame.x())), static_cast<int>(std::lround(frame.y())),
              static_cast<int>(std::lround(frame.width())), static_cast<int>(std::lround(frame.height()))));
    if (isVisible())
        updateInputRegion();
}

void NotchWindow::orderFront() {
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
