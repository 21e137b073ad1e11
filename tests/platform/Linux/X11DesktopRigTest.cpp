#include "X11Driver.h"

#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

using namespace kivro::test;

namespace {

template <typename T> using Reply = std::unique_ptr<T, decltype(&std::free)>;

// Whether this client can take the keyboard: not while another client holds it, as an open menu does.
bool keyboardIsFree(xcb_connection_t* c, xcb_window_t root) {
    Reply<xcb_grab_keyboard_reply_t> grab(
        xcb_grab_keyboard_reply(
            c, xcb_grab_keyboard(c, 0, root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
            nullptr),
        &std::free);
    const bool free = grab && grab->status == XCB_GRAB_STATUS_SUCCESS;
    if (free)
        xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
    xcb_flush(c);
    return free;
}

// This display's accessibility bus, as the apps on it find it.
QByteArray accessibilityBusOf(const QString& display) {
    QProcess xprop;
    xprop.start("xprop", {"-display", display, "-root", "AT_SPI_BUS"});
    return xprop.waitForFinished(60000) ? xprop.readAllStandardOutput() : QByteArray();
}

xcb_window_t parentOf(xcb_connection_t* c, xcb_window_t window) {
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr),
                                       &std::free);
    return tree ? tree->parent : xcb_window_t{XCB_WINDOW_NONE};
}

// Maps a window of this client's and waits until the window manager has framed it: by then it has
// handled every event this client caused before.
bool windowManagerCaughtUp(xcb_connection_t* c, xcb_window_t root) {
    const xcb_window_t window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, root, 1800, 900, 40, 40, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_map_window(c, window);
    xcb_flush(c);
    const bool framed = QTest::qWaitFor([&] { return parentOf(c, window) != root; }, 60000);
    xcb_destroy_window(c, window);
    xcb_flush(c);
    return framed;
}

} // namespace

// A click that misses every window lands on the desktop itself. There it opens nothing that takes the
// keyboard and pointer: a test's next keys and clicks reach what it meant, never a window manager's
// menu, whose Restart and Exit would pull the desktop from under every test running.
TEST(X11DesktopRig, AClickOnTheBareDesktopOpensNoMenu) {
    X11Driver x;
    ASSERT_TRUE(x.waitForWindowManager(60000));
    xcb_connection_t* c = x.connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    // A corner no test's window covers; checked, since tests run side by side.
    const int atX = 3, atY = 1076;
    x.move(atX, atY);
    Reply<xcb_query_pointer_reply_t> under(xcb_query_pointer_reply(c, xcb_query_pointer(c, root), nullptr),
                                           &std::free);
    ASSERT_TRUE(under);
    if (under->child != XCB_WINDOW_NONE)
        GTEST_SKIP() << "a window covers the corner";

    for (const std::uint8_t button : {3, 2}) {
        SCOPED_TRACE(button);
        x.click(atX, atY, button);
        ASSERT_TRUE(windowManagerCaughtUp(c, root));
        EXPECT_TRUE(keyboardIsFree(c, root));
        x.tap(0xff1b); // Escape: closes what a failure left open
    }
}

// A GNOME Shell rig started inside this one (as the tests run on GNOME Shell are) has the
// accessibility launcher started while the shell starts: its bus stays its own, and the apps on this
// display keep finding this rig's, not the inner session's windows.
TEST(X11DesktopRig, AGnomeSessionInsideKeepsItsAccessibilityBusToItself) {
    const QString display = qEnvironmentVariable("DISPLAY");
    const QByteArray ours = accessibilityBusOf(display);
    ASSERT_TRUE(ours.contains("unix:")) << ours.toStdString();

    QProcess inner;
    inner.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    inner.start(KIVRO_SOURCE_DIR "/tools/test-session.sh",
                {"--gnome", "xprop", "-display", display, "-root", "AT_SPI_BUS"});
    ASSERT_TRUE(inner.waitForFinished(300000));
    ASSERT_EQ(inner.exitCode(), 0);
    EXPECT_EQ(inner.readAllStandardOutput().toStdString(), ours.toStdString())
        << "while the inner session ran";
    EXPECT_EQ(accessibilityBusOf(display).toStdString(), ours.toStdString());
}
