#include "FakeDesktop.h"

#include "Kivro/Base/AppActions.h"
#include "Kivro/Base/HUDModel.h"
#include "Kivro/Base/NotchState.h"
#include "Kivro/Base/NotchStatus.h"
#include "Kivro/Base/SaveNotices.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Kit/NotchPanel.h"
#include "Kivro/Platform/fake/FakeMotion.h"
#include "Kivro/Shell/HUDReadout.h"
#include "Kivro/Shell/NotchSpace.h"
#include "Kivro/Shell/NotchView.h"
#include "Kivro/Shell/NotchWindow.h"
#include "KivroCore/Notch/NotchGeometry.h"

#include "RectText.h"
#include "TestEnv.h"
#include "WaylandSessionEnv.h"

#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QVariantAnimation>
#include <gtest/gtest.h>

#include <functional>

using namespace kivro;

namespace {
constexpr double kBottom = 1080;
// On the 1920 × 1080 display without a top panel the pill sits from y 0 to 30 between x 884 and
// 1036; expanded it spans x 680 to 1240 and y 0 to 222 (Qt coordinates).
const QPointF kOnPill(960, 15);
const QPointF kInExpandedOnly(700, 200);
const QPointF kAway(960, 600);

// How long the view's running shape animation lasts, read from the animation itself: the wall
// clock says nothing reliable about it on a busy machine.
int runningShapeAnimationMs(const NotchView& view) {
    int duration = -1;
    int running = 0;
    for (const auto* animation : view.findChildren<QVariantAnimation*>(Qt::FindDirectChildrenOnly))
        if (animation->state() == QAbstractAnimation::Running) {
            duration = animation->duration();
            ++running;
        }
    return running == 1 ? duration : -1;
}

class NotchWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        desktop = test::FakeDesktop::install();
        showWindow();
    }
    // A new notch window on screen, in the session the environment names.
    void showWindow() {
        ScreenMetrics metrics;
        metrics.frame = NotchSpace::fromQt(QRectF(0, 0, 1920, 1080), kBottom);
        metrics.visibleFrame = metrics.frame;
        window.reset();
        window = std::make_unique<NotchWindow>(1, env);
        window->state().setGeometry(NotchGeometry(metrics, 64));
        window->place(kBottom);
        window->orderFront();
    }

    void moveTo(QPointF at, bool dragging = false, bool expandOnHover = true) {
        desktop.pointer->place(at);
        window->mouseMoved(NotchSpace::fromQtPixel(at, kBottom), dragging, expandOnHover);
    }
    bool expanded() const { return window->state().expanded(); }
    void advance(double seconds) { desktop.clock->advance(seconds); }

    test::FakeDesktop desktop;
    Settings settings{test::testHome() / "settings.json"};
    HUDModel hud;
    NotchStatus status;
    AppActions actions;
    const NotchEnvironment env{settings, hud, status, actions};
    std::unique_ptr<NotchWindow> window;
};
} // namespace

TEST_F(NotchWindowTest, PanelCoversThePillAtTheTopCentre) {
    EXPECT_EQ(window->panel().geometry(), QRect(884, 0, 152, 30));
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(desktop.windows->prepared.contains(&window->panel()));
}

// A tab reaches its window only through the shared state: the requests must arrive.
TEST_F(NotchWindowTest, RequestsThroughItsStateReachTheWindow) {
    window->state().requestToggle();
    EXPECT_TRUE(expanded());
    window->state().requestCollapse();
    EXPECT_FALSE(expanded());

    QSignalSpy menu(window.get(), &NotchWindow::menuRequested);
    window->state().requestMenu(QPoint(900, 10));
    ASSERT_EQ(menu.size(), 1);
    EXPECT_EQ(menu.front().front().toPoint(), QPoint(900, 10));
}

TEST_F(NotchWindowTest, ABriefHoverDoesNotExpandARestingOneDoes) {
    moveTo(kOnPill);
    advance(0.1);
    moveTo(kAway);
    advance(0.5);
    EXPECT_FALSE(expanded());

    moveTo(kOnPill);
    advance(0.149);
    EXPECT_FALSE(expanded());
    advance(0.002);
    EXPECT_TRUE(expanded());
    EXPECT_FALSE(window->isSticky());
}

TEST_F(NotchWindowTest, WithHoverOffOnlyAFileDragExpandsAndSooner) {
    moveTo(kOnPill, false, false);
    advance(1);
    EXPECT_FALSE(expanded());
    EXPECT_FALSE(window->isHoverPending());

    moveTo(kOnPill, true, false);
    advance(0.059);
    EXPECT_FALSE(expanded());
    advance(0.002);
    EXPECT_TRUE(expanded());
}

TEST_F(NotchWindowTest, AHoveredNotchCollapsesAfterThePointerStaysAway) {
    moveTo(kOnPill);
    advance(0.15);
    ASSERT_TRUE(expanded());

    moveTo(kInExpandedOnly); // still inside the expanded shape
    advance(1);
    EXPECT_TRUE(expanded());

    moveTo(kAway);
    advance(0.25);
    moveTo(kInExpandedOnly); // back in time
    advance(1);
    EXPECT_TRUE(expanded());

    moveTo(kAway);
    advance(0.259);
    EXPECT_TRUE(expanded());
    advance(0.002);
    EXPECT_FALSE(expanded());
}

TEST_F(NotchWindowTest, ADragOverTheNotchKeepsItOpenUntilTheNextMoveAway) {
    moveTo(kOnPill);
    advance(0.15);
    window->state().setDropTargeted(true);
    moveTo(kAway);
    advance(0.3);
    EXPECT_TRUE(expanded());
    EXPECT_FALSE(window->isCollapsePending());

    window->state().setDropTargeted(false);
    moveTo(kAway);
    advance(0.26);
    EXPECT_FALSE(expanded());
}

TEST_F(NotchWindowTest, AnOpenedNotchIsStickyAndIgnoresThePointerLeaving) {
    window->open(NotchTab::clipboard, false);
    EXPECT_TRUE(expanded());
    EXPECT_TRUE(window->isSticky());
    EXPECT_EQ(window->state().tab(), NotchTab::clipboard);
    moveTo(kAway);
    advance(2);
    EXPECT_TRUE(expanded());

    window->open(std::nullopt, false);
    EXPECT_EQ(window->state().tab(), NotchTab::clipboard);

    window->collapse();
    EXPECT_FALSE(expanded());
    EXPECT_FALSE(window->isSticky());

    window->toggle();
    EXPECT_TRUE(expanded());
    EXPECT_TRUE(window->isSticky());
    window->toggle();
    EXPECT_FALSE(expanded());
    EXPECT_FALSE(window->isSticky());
}

TEST_F(NotchWindowTest, ExpandingAnExpandedNotchChangesNothing) {
    moveTo(kOnPill);
    advance(0.15);
    ASSERT_TRUE(expanded());
    window->setExpanded(true);
    EXPECT_FALSE(window->isSticky());

    window->open(std::nullopt, false);
    window->setExpanded(true);
    EXPECT_TRUE(window->isSticky());
}

TEST_F(NotchWindowTest, CollapsingGivesTheKeyboardBackToTheWindowThatHadIt) {
    desktop.windows->activateOther(77);
    window->open(NotchTab::clipboard, true);
    EXPECT_TRUE(desktop.windows->isPanelFocused(&window->panel()));
    window->collapse();
    EXPECT_EQ(desktop.windows->activations, QList<WindowSystem::WindowId>{77});
    EXPECT_EQ(desktop.windows->active, 77u);
}

TEST_F(NotchWindowTest, ACollapseAfterAnotherWindowTookTheKeyboardActivatesNothing) {
    desktop.windows->activateOther(77);
    window->open(NotchTab::clipboard, true);
    desktop.windows->activateOther(88);
    window->collapse();
    EXPECT_TRUE(desktop.windows->activations.isEmpty());
    EXPECT_EQ(desktop.windows->active, 88u);
}

// The panel covers what is drawn: under a compositor the expanded panel casts a shadow 18 to each
// side and 28 below it (10 down, blurred over 18). It takes the room a move needs before the shape
// grows, and gives it back only once the shape has shrunk.
TEST_F(NotchWindowTest, ThePanelGrowsBeforeTheShapeAndShrinksAfterIt) {
    const QRect pill(884, 0, 152, 30);
    const QRect expanded(680 - 18, 0, 560 + 36, 222 + 28);
    const QRect widened(884 - 36, 0, 152 + 72, 30);
    struct Step {
        const char* name;
        std::function<void()> start;
        QRect during;
        QRect after;
    };
    const Step steps[] = {
        {"open", [&] { window->open(std::nullopt, false); }, expanded, expanded},
        {"collapse", [&] { window->collapse(); }, expanded, pill},
        {"a HUD",
         [&] {
             hud.show({"speaker.wave.2.fill", 0.5, std::nullopt, std::nullopt}, 60);
         },
         widened, widened},
        {"the HUD gone", [&] { hud.hideNow(); }, widened, pill},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.start();
        EXPECT_TRUE(window->panel().geometry().contains(step.during))
            << ::testing::PrintToString(window->panel().geometry());
        EXPECT_TRUE(QTest::qWaitFor([&] { return window->panel().geometry() == step.after; }, 3000))
            << ::testing::PrintToString(window->panel().geometry());
    }
}

TEST_F(NotchWindowTest, TheInputRegionFollowsTheShapeWithItsSlop) {
    // Collapsed: x 884 to 1036 and y 0 to 30 grown by 4, relative to the panel over the pill.
    EXPECT_EQ(desktop.windows->inputRegions.value(&window->panel()).boundingRect(), QRect(-4, -4, 160, 38));
    window->open(std::nullopt, false);
    // Expanded: x 680 to 1240 and y 0 to 222 grown by 4, relative to the panel that takes its
    // shadow too, from x 662.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->view().isAnimating(); }, 3000));
    EXPECT_EQ(desktop.windows->inputRegions.value(&window->panel()).boundingRect(), QRect(14, -4, 568, 230));
}

// Where the X server cannot see the pointer (over a native Wayland window) it keeps reporting the
// last place it saw, inside the panel: leaving the panel for there counts as going away, until the
// pointer comes back.
TEST_F(NotchWindowTest, APointerThatLeavesForAWindowTheServerCannotSeeHasGoneAway) {
    auto crossing = [&](QEvent::Type type) {
        QEvent event(type);
        QCoreApplication::sendEvent(&window->panel(), &event);
        moveTo(kOnPill);
    };
    moveTo(kOnPill);
    advance(0.15);
    ASSERT_TRUE(expanded());
    crossing(QEvent::Leave);
    advance(0.26);
    EXPECT_FALSE(expanded());

    crossing(QEvent::Enter);
    advance(0.15);
    EXPECT_TRUE(expanded()) << "back on the pill";
    // Left for a menu of ours over the pill: still on the notch.
    QWidget menu(nullptr, Qt::Popup);
    menu.setGeometry(940, 5, 40, 20);
    menu.show();
    crossing(QEvent::Leave);
    advance(1);
    EXPECT_TRUE(expanded());
}

// A menu opened from the notch's content (now playing's sound outputs, a tile's) keeps the notch
// open beneath it while the pointer goes into the menu below the notch; closed, the notch goes.
TEST_F(NotchWindowTest, AMenuOfItsOwnKeepsAHoveredNotchOpen) {
    moveTo(kOnPill);
    advance(0.15);
    ASSERT_TRUE(expanded());
    QMenu menu(&window->view());
    menu.addAction(QStringLiteral("Speakers"));
    menu.addMenu(QStringLiteral("More"))->addAction(QStringLiteral("Headphones"));
    menu.popup(QPoint(700, 215));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    ASSERT_TRUE(window->holdsMenu());
    moveTo(QPointF(menu.geometry().center()));
    advance(1);
    EXPECT_TRUE(expanded());
    moveTo(kAway);
    advance(1);
    EXPECT_TRUE(expanded()) << "the menu is still up";

    menu.hide();
    EXPECT_FALSE(window->holdsMenu());
    moveTo(kAway);
    advance(0.3);
    EXPECT_FALSE(expanded());

    // Another window's menu holds nothing.
    QMenu foreign;
    foreign.addAction(QStringLiteral("Quit"));
    foreign.popup(QPoint(700, 215));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&foreign));
    EXPECT_FALSE(window->holdsMenu());
    foreign.hide();
}

// XWayland keeps reporting the last place it saw the pointer, and tells a window shown there later
// that the pointer came in, wherever it is: that is no hover. A pointer that really comes in moves
// over the window at once.
TEST_F(NotchWindowTest, OnXWaylandThePointerComesInOnlyWhenItMovesOverTheNotch) {
    test::WaylandSessionEnv wayland;
    showWindow();
    QSignalSpy found(window.get(), &NotchWindow::pointerFound);
    desktop.pointer->place(kOnPill);
    const QPointF local = kOnPill - window->panel().geometry().topLeft();
    QEnterEvent enter(local, local, kOnPill);
    QCoreApplication::sendEvent(window->panel().windowHandle(), &enter);
    moveTo(kOnPill);
    advance(1);
    EXPECT_FALSE(expanded()) << "XWayland's word alone";
    EXPECT_EQ(found.count(), 0);

    QMouseEvent move(QEvent::MouseMove, local, local, kOnPill, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window->panel().windowHandle(), &move);
    EXPECT_EQ(found.count(), 1);
    moveTo(kOnPill);
    advance(0.15);
    EXPECT_TRUE(expanded()) << "moved over the pill";
}

TEST_F(NotchWindowTest, AHiddenNotchIgnoresThePointer) {
    window->orderOut();
    moveTo(kOnPill);
    EXPECT_FALSE(window->isHoverPending());
    advance(1);
    EXPECT_FALSE(expanded());
    // Opening it shows it again.
    window->open(NotchTab::home, false);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(expanded());
}

TEST_F(NotchWindowTest, ClosingCancelsPendingWork) {
    moveTo(kOnPill);
    ASSERT_TRUE(window->isHoverPending());
    window->close();
    EXPECT_FALSE(window->isHoverPending());
    advance(1);
    EXPECT_FALSE(expanded());
    EXPECT_FALSE(window->isVisible());
}

TEST_F(NotchWindowTest, ARightClickAsksForTheMenuWhereItWasAndLeavesTheNotchAsItIs) {
    QSignalSpy menu(window.get(), &NotchWindow::menuRequested);
    NotchView& view = window->view();
    const QPoint onPill = view.mapFromGlobal(kOnPill.toPoint());
    QTest::mouseClick(&view, Qt::RightButton, {}, onPill);
    ASSERT_EQ(menu.size(), 1);
    EXPECT_EQ(menu.at(0).at(0).toPoint(), kOnPill.toPoint());
    EXPECT_FALSE(expanded());

    QTest::mouseClick(&view, Qt::LeftButton, {}, onPill);
    EXPECT_TRUE(expanded());
    QTest::mouseClick(&view, Qt::RightButton, {}, view.mapFromGlobal(kInExpandedOnly.toPoint()));
    EXPECT_EQ(menu.size(), 2);
    EXPECT_TRUE(expanded());
}

TEST_F(NotchWindowTest, ReducedMotionExpandsWithAShortEaseOut) {
    auto motion = std::make_unique<FakeMotion>();
    FakeMotion* reduce = motion.get();
    Platform::setMotion(std::move(motion));
    reduce->set(true);
    window->open(NotchTab::home, false);
    ASSERT_TRUE(window->view().isAnimating());
    EXPECT_EQ(runningShapeAnimationMs(window->view()), 120) << "0.12 s, not the spring's settling time";
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window->view().isAnimating(); }, 10000));

    reduce->set(false);
    window->collapse();
    ASSERT_TRUE(window->view().isAnimating());
    EXPECT_GT(runningShapeAnimationMs(window->view()), 250) << "the spring takes longer";
    Platform::setMotion(nullptr);
}

// A save the disk refuses during start-up tells the notch before it is on screen: the notice is
// shown once the notch is, for its whole time, instead of ending unseen.
TEST(NotchWindowStart, ANoticeFromBeforeTheNotchIsOnScreenIsShownOnceItIs) {
    test::FakeDesktop desktop = test::FakeDesktop::install();
    Settings settings{test::testHome() / "settings.json"};
    HUDModel hud;
    NotchStatus status;
    AppActions actions;
    const NotchEnvironment env{settings, hud, status, actions};
    hud.waitForScreen();
    SaveNotices notices(hud);
    notices.failed(QStringLiteral("settings"), {SaveFailure::Kind::readOnly, "Read-only file system"});
    desktop.clock->advance(SaveNotices::kSeconds * 3); // a slow start
    ASSERT_TRUE(hud.current()) << "still waiting for the notch";

    ScreenMetrics metrics;
    metrics.frame = NotchSpace::fromQt(QRectF(0, 0, 1920, 1080), kBottom);
    metrics.visibleFrame = metrics.frame;
    NotchWindow window(1, env);
    window.state().setGeometry(NotchGeometry(metrics, 64));
    window.place(kBottom);
    QSignalSpy exposed(&window.panel(), &NotchPanel::exposed);
    window.orderFront();
    ASSERT_TRUE(exposed.count() > 0 || exposed.wait(10000));
    ASSERT_TRUE(hud.current());
    EXPECT_EQ(hud.current()->label, "Read-only: not saved");
    EXPECT_TRUE(window.view().findChild<HUDReadout*>()->isVisible()) << "the notch shows it";
    desktop.clock->advance(SaveNotices::kSeconds - 0.01);
    EXPECT_TRUE(hud.current());
    desktop.clock->advance(0.02);
    EXPECT_FALSE(hud.current()) << "then it goes as any notice does";
}
