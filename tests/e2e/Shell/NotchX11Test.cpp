#include "tests/platform/Linux/X11Driver.h"

#include "Kivro/Platform/linux/X11Connection.h"
#include "Kivro/Platform/linux/X11WindowSystem.h"
#include "Kivro/Settings/Settings.h"
#include "Kivro/Shell/AppActions.h"
#include "Kivro/Shell/HotKey.h"
#include "Kivro/Shell/KivroKey.h"
#include "Kivro/Shell/NotchController.h"
#include "Kivro/Shell/NotchPanel.h"
#include "Kivro/Shell/NotchState.h"
#include "Kivro/Shell/NotchWindow.h"

#include "TestEnv.h"

#include <QMouseEvent>
#include <gtest/gtest.h>

using namespace kivro;
using namespace kivro::test;

namespace {
// The notch on the rig's 1920 × 1080 display: a pill from x 884 to 1036, y 30 to 60; expanded
// from x 680 to 1240, y 30 to 252.
class NotchOnX11 : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(driver.ok());
        ASSERT_TRUE(driver.waitForWindowManager());
        driver.move(960, 800);
        controller = std::make_unique<NotchController>(settings);
        controller->start();
        ASSERT_EQ(controller->windows().size(), 1u);
        window = controller->windows().begin()->second.get();
        ASSERT_TRUE(waitUntil([&] { return window->panel().isVisible(); }));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window->panel()));
        QTest::qWait(100);
    }
    bool expanded() const { return window->state().expanded(); }

    X11Driver driver;
    Settings settings{testHome() / "settings.json"};
    std::unique_ptr<NotchController> controller;
    NotchWindow* window = nullptr;
};

class ClickRecorder final : public QWidget {
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

class KeyOnX11 : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(driver.ok());
        AppActions::shared() = AppActions{};
        AppActions::shared().runWriteAction = [this] { ++writes; };
        AppActions::shared().beginEditSession = [this] { ++edits; };
    }
    void TearDown() override { AppActions::shared() = AppActions{}; }

    X11Driver driver;
    Settings settings{testHome() / "settings.json"};
    int writes = 0;
    int edits = 0;
};
} // namespace

TEST_F(NotchOnX11, HoverExpandsAndLeavingCollapses) {
    driver.move(960, 45);
    ASSERT_TRUE(waitUntil([&] { return expanded(); }));
    EXPECT_FALSE(window->isSticky());
    driver.move(960, 700);
    EXPECT_TRUE(waitUntil([&] { return !expanded(); }));
}

TEST_F(NotchOnX11, AClickOutsideCollapsesAnOpenedNotch) {
    controller->open(NotchTab::agents, false);
    ASSERT_TRUE(expanded());
    driver.click(960, 200); // inside the expanded shape
    QTest::qWait(200);
    EXPECT_TRUE(expanded());
    driver.click(200, 700);
    EXPECT_TRUE(waitUntil([&] { return !expanded(); }));
}

TEST_F(NotchOnX11, AClickBesideTheBarReachesTheWindowBelow) {
    ClickRecorder below;
    below.setWindowFlag(Qt::FramelessWindowHint);
    below.setGeometry(600, 0, 720, 400);
    below.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&below));
    window->panel().raise();
    QTest::qWait(200);

    driver.click(700, 45); // inside the panel's canvas, beside the pill
    EXPECT_TRUE(waitUntil([&] { return below.presses == 1; }));
    EXPECT_FALSE(expanded());
}

TEST_F(NotchOnX11, AFullScreenProgramHidesTheNotchUntilItIsGone) {
    {
        FullScreenClient client;
        ASSERT_TRUE(waitUntil([&] { return !window->panel().isVisible(); }, 5000));
    }
    EXPECT_TRUE(waitUntil([&] { return window->panel().isVisible(); }, 5000));
}

TEST_F(NotchOnX11, TakesTheKeyboardOnlyWhenAskedAndGivesItBack) {
    X11WindowSystem& windows = static_cast<X11WindowSystem&>(Platform::windowSystem());
    FullScreenClient other(true);
    ASSERT_TRUE(waitUntil(
        [&] {
            auto active = windows.activeWindow();
            return active && driver.pidOf(static_cast<xcb_window_t>(*active)) == other.pid();
        },
        5000));
    const auto previous = *windows.activeWindow();

    // Hovering open does not take the keyboard.
    driver.move(960, 45);
    ASSERT_TRUE(waitUntil([&] { return expanded(); }));
    QTest::qWait(200);
    EXPECT_EQ(windows.activeWindow(), previous);
    driver.move(960, 700);
    ASSERT_TRUE(waitUntil([&] { return !expanded(); }));

    controller->open(NotchTab::clipboard, true);
    ASSERT_TRUE(waitUntil([&] { return windows.isPanelFocused(&window->panel()); }, 5000));
    controller->collapseAll();
    EXPECT_TRUE(waitUntil([&] { return windows.activeWindow() == previous; }, 5000));
}

TEST_F(KeyOnX11, ARightAltTapIsATap) {
    KivroKey key(settings);
    key.apply();
    ASSERT_TRUE(key.isInstalled());
    driver.tap(keysym::altR);
    EXPECT_TRUE(waitUntil([&] { return writes == 1; }));
    QTest::qWait(400);
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(edits, 0);
}

TEST_F(KeyOnX11, RightAltThenALetterIsNoTap) {
    KivroKey key(settings);
    key.apply();
    driver.key(keysym::altR, true);
    driver.tap(keysym::a);
    driver.key(keysym::altR, false);
    QTest::qWait(600);
    EXPECT_EQ(writes, 0);
    EXPECT_EQ(edits, 0);
}

TEST_F(KeyOnX11, ControlAltGRunsTheWriteActionOncePerPress) {
    auto hotKey = HotKey::create(HotKey::kWriteChord, 2, [this] { ++writes; });
    ASSERT_NE(hotKey, nullptr);
    driver.chord({keysym::controlL, keysym::altL}, keysym::g);
    ASSERT_TRUE(waitUntil([&] { return writes == 1; }));
    driver.chord({keysym::controlL, keysym::altL}, keysym::g);
    ASSERT_TRUE(waitUntil([&] { return writes == 2; }));
    QTest::qWait(200);
    EXPECT_EQ(writes, 2);
}

TEST_F(KeyOnX11, AChordAnotherProgramHoldsIsLeftOutAndTheOtherWorks) {
    const std::uint16_t super = X11Connection::shared()->modifierMaskFor({keysym::superL});
    ASSERT_TRUE(driver.grab(XCB_MOD_MASK_SHIFT | super, keysym::space));
    EXPECT_EQ(HotKey::create(HotKey::kClipboardChord, 1, [] {}), nullptr);
    auto write = HotKey::create(HotKey::kWriteChord, 2, [this] { ++writes; });
    ASSERT_NE(write, nullptr);
    driver.chord({keysym::controlL, keysym::altL}, keysym::g);
    EXPECT_TRUE(waitUntil([&] { return writes == 1; }));
}
