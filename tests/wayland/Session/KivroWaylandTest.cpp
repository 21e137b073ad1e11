#include "tests/platform/Linux/X11Driver.h"

#include "Kivro/Platform/DesktopSession.h"
#include "Kivro/Platform/InputIdle.h"

#include "RunningKivro.h"
#include "TestEnv.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <gtest/gtest.h>

using namespace kivro;

// In a Wayland session the app starts on XWayland, so its notch is an X11 window that the
// compositor places where asked: centred at the top of the 1920 × 1080 screen, flush against its
// top edge (the headless desktop has no top bar) as in an X11 session.
TEST(KivroInWayland, StartsOnXWaylandWithTheNotchAtTheTopCentre) {
    ASSERT_EQ(DesktopSession::current(), SessionKind::wayland);
    test::X11Driver driver;
    ASSERT_TRUE(driver.ok());
    ASSERT_TRUE(driver.waitForWindowManager());
    test::RunningKivro kivro;
    ASSERT_TRUE(kivro.waitFor("launch:done")) << kivro.stderrText().toStdString();
    const auto pid = static_cast<std::uint32_t>(kivro.pid());
    QList<QRect> windows;
    test::waitUntil([&] { return !(windows = driver.shownWindowsOf(pid, false)).isEmpty(); }, 60000);
    ASSERT_EQ(windows.size(), 1) << kivro.stderrText().toStdString();
    const QRect notch = windows.first();
    EXPECT_EQ(notch.top(), 0);
    EXPECT_EQ(notch.left() + notch.width() / 2, 960) << notch.left() << "+" << notch.width();
    EXPECT_TRUE(kivro.stop()) << kivro.stderrText().toStdString();
}

// The X display of a Wayland session sees only input to X11 windows; the desktop's idle monitor
// is what knows the whole session's.
TEST(KivroInWayland, IdleTimeIsTheDesktopsOwn) {
    QDBusMessage ask =
        QDBusMessage::createMethodCall("org.gnome.Mutter.IdleMonitor", "/org/gnome/Mutter/IdleMonitor/Core",
                                       "org.gnome.Mutter.IdleMonitor", "GetIdletime");
    const QDBusReply<qulonglong> before = QDBusConnection::sessionBus().call(ask);
    ASSERT_TRUE(before.isValid()) << before.error().message().toStdString();
    // Asked without waiting: each read gives the desktop's last answer, the first a moment later.
    std::optional<double> seconds;
    ASSERT_TRUE(test::waitUntil(
        [&] {
            seconds = Platform::inputIdle().secondsSinceLastInput();
            return seconds && *seconds >= before.value() / 1000.0;
        },
        60000))
        << (seconds ? *seconds : -1) << " against " << before.value() / 1000.0;
    const QDBusReply<qulonglong> after = QDBusConnection::sessionBus().call(ask);
    EXPECT_LE(*seconds, after.value() / 1000.0);
}
