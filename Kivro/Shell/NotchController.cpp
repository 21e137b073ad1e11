#include "Kivro/Shell/NotchController.h"

#include "Kivro/Base/AppActions.h"
#include "Kivro/Base/HUDModel.h"
#include "Kivro/Base/NotchState.h"
#include "Kivro/Base/NotchStatus.h"
#include "Kivro/Base/SettingKeys.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Kit/NotchPanel.h"
#include "Kivro/Platform/Screens.h"
#include "Kivro/Platform/WindowSystem.h"
#include "Kivro/Shell/NotchSpace.h"
#include "Kivro/Shell/NotchView.h"
#include "Kivro/Shell/NotchWindow.h"
#include "KivroCore/Notch/NotchGeometry.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>

#include <algorithm>
#include <cmath>

namespace kivro {

namespace {
std::optional<ScreenInfo> screenWithId(std::uint32_t id) {
    for (const ScreenInfo& screen : Platform::screens().screens()) {
        if (screen.id == id)
            return screen;
    }
    return std::nullopt;
}
} // namespace

NotchController::Options NotchController::Options::read(const Settings& settings) {
    Options o;
    o.enabled = settings.value(Keys::notchEnabled);
    o.allDisplays = settings.value(Keys::notchAllDisplays);
    o.expandOnHover = settings.value(Keys::notchExpandOnHover);
    return o;
}

NotchController::NotchController(const NotchEnvironment& env, QObject* parent)
    : QObject(parent), m_env(env), m_dragBaseline(Platform::pointerMonitor().dragChangeCount()) {}

NotchController::~NotchController() {
    if (m_started)
        qApp->removeEventFilter(this);
}

void NotchController::start() {
    if (m_started)
        return;
    m_started = true;
    m_env.settings.watch(Keys::notchEnabled, this, [this] { settingsChanged(); });
    m_env.settings.watch(Keys::notchAllDisplays, this, [this] { settingsChanged(); });
    m_env.settings.watch(Keys::notchExpandOnHover, this, [this] { settingsChanged(); });
    connect(&Platform::screens(), &Screens::changed, this, [this] {
        m_applied = Options::read(m_env.settings);
        rebuild(*m_applied);
    });
    connect(&Platform::windowSystem(), &WindowSystem::desktopChanged, this,
            &NotchController::scheduleFullScreenCheck);
    connect(&Platform::windowSystem(), &WindowSystem::activeWindowChanged, this,
            &NotchController::scheduleFullScreenCheck);
    installMonitors();
    m_applied = Options::read(m_env.settings);
    rebuild(*m_applied);
}

void NotchController::settingsChanged() {
    const Options options = Options::read(m_env.settings);
    if (m_applied && *m_applied == options)
        return;
    m_applied = options;
    rebuild(options);
}

void NotchController::installMonitors() {
    PointerMonitor& pointer = Platform::pointerMonitor();
    pointer.start();
    connect(&pointer, &PointerMonitor::pointerEvent, this, &NotchController::handle);
    qApp->installEventFilter(this);
}

bool NotchController::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
        !QApplication::activePopupWidget()) {
        // Escape belongs to the notch only while one is open; dialogs, fields and menus keep it
        // otherwise.
        const bool anyExpanded = std::any_of(m_windows.begin(), m_windows.end(), [](const auto& entry) {
            return entry.second->state().expanded();
        });
        if (anyExpanded) {
            collapseAll();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void NotchController::rebuild(const Options& options) {
    if (!options.enabled) {
        for (auto& [_, window] : m_windows)
            window->close();
        m_windows.clear();
        emit rebuilt();
        return;
    }
    const QList<ScreenInfo> screens = Platform::screens().screens();
    QList<ScreenInfo> targets;
    if (options.allDisplays) {
        targets = screens;
    } else if (auto main = Platform::screens().mainScreen()) {
        // Displays here have no camera housing, so the main display is the one.
        targets.append(*main);
    }
    std::vector<std::uint32_t> ids;
    for (const ScreenInfo& target : targets) {
        if (target.id)
            ids.push_back(*target.id);
    }
    for (auto it = m_windows.begin(); it != m_windows.end();) {
        if (std::find(ids.begin(), ids.end(), it->first) == ids.end()) {
            it->second->close();
            it = m_windows.erase(it);
        } else {
            ++it;
        }
    }
    m_primaryBottom = NotchSpace::currentPrimaryBottom();
    for (const ScreenInfo& target : targets) {
        if (!target.id)
            continue;
        auto& window = m_windows[*target.id];
        if (!window) {
            window = std::make_unique<NotchWindow>(*target.id, m_env, &m_pages);
            connect(&window->panel(), &NotchPanel::pointerCrossed, this,
                    [this] { handle(PointerMonitor::Event::Moved); });
            connect(window.get(), &NotchWindow::pointerFound, this,
                    [this] { handle(PointerMonitor::Event::Moved); });
            connect(window.get(), &NotchWindow::menuRequested, this, &NotchController::menuRequested);
        }
        ScreenMetrics metrics;
        metrics.frame = NotchSpace::fromQt(QRectF(target.geometry), m_primaryBottom);
        metrics.visibleFrame = NotchSpace::fromQt(QRectF(target.availableGeometry), m_primaryBottom);
        window->state().setGeometry(NotchGeometry(metrics, kWing));
        window->place(m_primaryBottom);
    }
    updateFullScreen();
    emit rebuilt();
}

void NotchController::updateFullScreen() {
    WindowSystem& windows = Platform::windowSystem();
    for (auto& [id, window] : m_windows) {
        const std::optional<ScreenInfo> screen = screenWithId(id);
        if (!screen)
            continue;
        if (windows.isFullScreenOn(screen->geometry)) {
            window->orderOut();
            window->setExpanded(false);
        } else if (!window->isVisible() && m_aside == 0) {
            window->orderFront();
        }
    }
}

void NotchController::scheduleFullScreenCheck() {
    // Every desktop change or activation gets its own check; none replaces another.
    const std::uint64_t id = m_nextCheck++;
    m_fullScreenChecks[id] = Platform::clock().schedule(kFullScreenCheckDelay, false, [this, id] {
        updateFullScreen();
        m_fullScreenChecks.erase(id);
    });
}

NotchWindow* NotchController::firstVisible() const {
    for (const auto& [_, window] : m_windows) {
        if (window->isVisible())
            return window.get();
    }
    return nullptr;
}

void NotchController::handle(PointerMonitor::Event event) {
    emit pointerActive();
    PointerMonitor& pointer = Platform::pointerMonitor();
    const QPointF qtPoint = pointer.position();
    const Point p = NotchSpace::fromQtPixel(qtPoint, m_primaryBottom);

    if (event == PointerMonitor::Event::LeftUp) {
        emit dragEnded();
        return;
    }
    if (event == PointerMonitor::Event::LeftDown) {
        m_dragBaseline = pointer.dragChangeCount();
        // A click anywhere else, in any program, dismisses even a sticky notch; a click into or
        // away from the notch's own menu is the menu's.
        for (auto& [_, window] : m_windows) {
            if (window->state().expanded() && !window->state().geometry().contains(p, true, kClickSlop) &&
                !window->holdsMenu())
                window->collapse();
        }
    }
    const bool dragging =
        event == PointerMonitor::Event::LeftDragged && pointer.dragChangeCount() != m_dragBaseline;

    if (m_shake.feed(p.x, Platform::clock().now())) {
        if (dragging) {
            emit basketRequested(qtPoint);
        } else {
            for (const auto& [_, window] : m_windows) {
                const NotchGeometry& g = window->state().geometry();
                if (window->isVisible() && std::hypot(p.x - g.centerX, p.y - g.screenTop) < kShakeRadius) {
                    emit petSignal(MascotSignal::shaken());
                    break;
                }
            }
        }
    }

    const bool expandOnHover = m_applied ? m_applied->expandOnHover : true;
    NotchWindow* near = nullptr;
    for (auto& [_, window] : m_windows) {
        window->mouseMoved(p, dragging, expandOnHover);
        if (!near && window->isVisible() &&
            window->state().geometry().contains(p, window->state().expanded(), kNearSlop))
            near = window.get();
    }

    if (NotchWindow* target = near ? near : firstVisible()) {
        const NotchGeometry& g = target->state().geometry();
        const double look = std::clamp((p.x - g.centerX) / 500, -1.0, 1.0);
        const double lookY = std::clamp((g.screenTop - g.barHeight - p.y) / 450, -1.0, 1.0);
        emit petGaze(look, lookY);
    }
    if ((near != nullptr) != m_cursorNear) {
        m_cursorNear = near != nullptr;
        emit petSignal(MascotSignal::cursorNear(m_cursorNear));
    }
}

void NotchController::open(NotchTab tab, bool focus) {
    const QPoint at = Platform::pointerMonitor().position().toPoint();
    for (const ScreenInfo& screen : Platform::screens().screens()) {
        if (!screen.geometry.contains(at))
            continue;
        if (screen.id) {
            if (auto it = m_windows.find(*screen.id); it != m_windows.end()) {
                it->second->open(tab, focus);
                return;
            }
        }
        break;
    }
    if (!m_windows.empty())
        m_windows.begin()->second->open(tab, focus);
}

void NotchController::collapseAll() {
    for (auto& [_, window] : m_windows)
        window->collapse();
}

bool NotchController::anyExpanded() const {
    for (const auto& [_, window] : m_windows)
        if (window->state().expanded())
            return true;
    return false;
}

void NotchController::stepAside() {
    if (m_aside++ > 0)
        return;
    // Off the screen, not only collapsed: a notch the pointer still seems to hover would open
    // again before the desktop's tool has looked.
    for (auto& [_, window] : m_windows) {
        window->collapse();
        window->orderOut();
    }
}

void NotchController::comeBack() {
    if (m_aside == 0 || --m_aside > 0)
        return;
    updateFullScreen();
}

QWidget* NotchController::anchorView() const {
    for (const auto& [_, window] : m_windows) {
        if (window->state().expanded())
            return &window->view();
    }
    if (NotchWindow* visible = firstVisible())
        return &visible->view();
    return nullptr;
}

} // namespace kivro
