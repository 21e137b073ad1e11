#include "X11Driver.h"

#include "Kivro/Kit/NotchPanel.h"
#include "Kivro/Platform/linux/X11WindowSystem.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <xcb/shape.h>

using namespace kivro;
using namespace kivro::test;

namespace {
QRect primary() {
    return QGuiApplication::primaryScreen()->geometry();
}

std::vector<QRect> inputRectangles(xcb_connection_t* c, xcb_window_t window) {
    std::vector<QRect> out;
    auto* r =
        xcb_shape_get_rectangles_reply(c, xcb_shape_get_rectangles(c, window, XCB_SHAPE_SK_INPUT), nullptr);
    if (!r)
        return out;
    const xcb_rectangle_t* rects = xcb_shape_get_rectangles_rectangles(r);
    for (int i = 0; i < xcb_shape_get_rectangles_rectangles_length(r); ++i)
        out.emplace_back(rects[i].x, rects[i].y, rects[i].width, rects[i].height);
    std::free(r);
    return out;
}

std::uint32_t cardinal(xcb_connection_t* c, xcb_window_t window, const char* name) {
    auto* atom = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    auto* r = xcb_get_property_reply(c, xcb_get_property(c, 0, window, atom->atom, XCB_ATOM_CARDINAL, 0, 1),
                                     nullptr);
    std::uint32_t value = 0;
    if (r && xcb_get_property_value_length(r) == 4)
        value = *static_cast<std::uint32_t*>(xcb_get_property_value(r));
    std::free(r);
    std::free(atom);
    return value;
}
} // namespace

TEST(X11WindowSystem, SeesAnotherProgramsFullScreenWindowOnItsDisplay) {
    ASSERT_TRUE(X11Driver().waitForWindowManager());
    X11WindowSystem windows;
    QSignalSpy activated(&windows, &WindowSystem::activeWindowChanged);
    {
        FullScreenClient client;
        ASSERT_TRUE(waitUntil([&] { return windows.isFullScreenOn(primary()); }, 5000));
        EXPECT_FALSE(windows.isFullScreenOn(primary().adjusted(0, 0, -1, 0)));
        EXPECT_TRUE(windows.activeWindow().has_value());
        EXPECT_TRUE(waitUntil([&] { return activated.count() >= 1; }));
    }
    EXPECT_TRUE(waitUntil([&] { return !windows.isFullScreenOn(primary()); }, 5000));
}

TEST(X11WindowSystem, OurOwnFullScreenWindowDoesNotCount) {
    ASSERT_TRUE(X11Driver().waitForWindowManager());
    X11WindowSystem windows;
    QWidget own;
    own.showFullScreen();
    own.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return own.isActiveWindow(); }, 5000));
    QTest::qWait(200);
    EXPECT_FALSE(windows.isFullScreenOn(primary()));
    EXPECT_FALSE(windows.activeWindow().has_value());
}

TEST(X11WindowSystem, APanelIsOnEveryDesktopAndTakesInputOnlyInItsRegion) {
    X11Driver driver;
    ASSERT_TRUE(driver.waitForWindowManager());
    X11WindowSystem windows;
    NotchPanel panel;
    panel.setGeometry(600, 40, 300, 200);
    windows.preparePanel(&panel);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    windows.setInputRegion(&panel, QRegion(QRect(50, 0, 200, 30)));
    QTest::qWait(100);
    const auto window = static_cast<xcb_window_t>(panel.winId());
    EXPECT_EQ(inputRectangles(driver.connection(), window), std::vector<QRect>{QRect(50, 0, 200, 30)});
    EXPECT_EQ(cardinal(driver.connection(), window, "_NET_WM_DESKTOP"), 0xFFFFFFFFu);
    EXPECT_FALSE(windows.isPanelFocused(&panel));
}

TEST(X11WindowSystem, ListsAnotherProgramsWindowAndNamesItsApp) {
    ASSERT_TRUE(X11Driver().waitForWindowManager());
    X11WindowSystem windows;
    FullScreenClient client(true);
    // The stand-in's WM_CLASS class, which no alias names.
    EXPECT_TRUE(waitUntil(
        [&] {
            for (WindowSystem::WindowId w : windows.clientWindows()) {
                if (windows.appIdOf(w) == std::optional<std::string>("Fullscreen"))
                    return true;
            }
            return false;
        },
        5000));
    EXPECT_EQ(windows.appIdOf(0xFFFFFF0), std::nullopt);
}
