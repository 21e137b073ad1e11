// The desktop services a launch starts: on a session bus that can start any of them, a fresh Kivro
// starts none the user did not ask for, and a feature the user allowed starts what it reads.
#include "KivroCore/Support/Paths.h"

#include "DBusMock.h"
#include "RunningKivro.h"
#include "TestEnv.h"

#include <QDir>
#include <QLocalSocket>
#include <gtest/gtest.h>

#include <filesystem>

using namespace kivro;
namespace fs = std::filesystem;

namespace {

// What desktops install beside their session: the portal and its back ends, the keyring, online
// accounts, the calendar and address book store, GIO's file system daemon, dconf, screen savers,
// a notification daemon.
const QStringList kDesktopServices = {
    "ca.desrt.dconf",
    "org.freedesktop.portal.Desktop",
    "org.freedesktop.portal.Documents",
    "org.freedesktop.impl.portal.PermissionStore",
    "org.freedesktop.impl.portal.desktop.gtk",
    "org.freedesktop.impl.portal.desktop.gnome",
    "org.freedesktop.impl.portal.desktop.kde",
    "org.freedesktop.secrets",
    "org.gnome.keyring",
    "org.gnome.OnlineAccounts",
    "org.gnome.Identity",
    "org.gnome.evolution.dataserver.Sources5",
    "org.gnome.evolution.dataserver.Calendar8",
    "org.gnome.evolution.dataserver.AddressBook10",
    "org.gtk.vfs.Daemon",
    "org.gtk.vfs.Metadata",
    "org.freedesktop.ScreenSaver",
    "org.gnome.ScreenSaver",
    "org.freedesktop.Notifications",
};

// Every name the bus could start: the ones above and whatever this machine has service files for.
void addEveryService(test::ActivatableStandIns& standIns) {
    QStringList names = kDesktopServices;
    for (const QFileInfo& file : QDir("/usr/share/dbus-1/services").entryInfoList({"*.service"}, QDir::Files))
        names << file.completeBaseName();
    names.removeDuplicates();
    for (const QString& name : names)
        standIns.add(name);
}

// The app answers its single-instance socket on its GUI thread: once it has, everything the launch
// queued before has run.
bool answersOnItsGuiThread() {
    QLocalSocket socket;
    socket.connectToServer(
        QString::fromStdString((paths::runtimeDir() / "kivro" / "instance.sock").string()));
    if (!socket.waitForConnected(20000))
        return false;
    socket.write("{}\n");
    socket.flush();
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(60000))
            return false;
    }
    return true;
}

QProcessEnvironment onBus(const test::PrivateBus& bus) {
    QProcessEnvironment env = test::RunningKivro::environment();
    env.insert("DBUS_SESSION_BUS_ADDRESS", bus.address());
    return env;
}

} // namespace

TEST(DesktopServicesStart, AFreshLaunchStartsNoDesktopServiceAndAnAllowedCalendarItsStore) {
    test::ActivatableStandIns standIns;
    addEveryService(standIns);
    test::PrivateBus bus("services-start-bus", {}, standIns.folder());
    ASSERT_FALSE(bus.address().isEmpty());

    {
        test::RunningKivro app({"--no-onboarding"}, onBus(bus));
        ASSERT_TRUE(app.waitFor("launch:done", 120000)) << app.stderrText().toStdString();
        ASSERT_TRUE(answersOnItsGuiThread());
        // The launch's own later turns (the first pet sample, the calendar's) have run by the
        // second answer.
        ASSERT_TRUE(answersOnItsGuiThread());
        QStringList started = standIns.started();
        // The accessibility bus is the desktop's own and the Kivro key reads fields through it.
        started.removeAll("org.a11y.Bus");
        EXPECT_TRUE(started.isEmpty()) << "started at a fresh launch: " << started.join(' ').toStdString();
    }

    // With the desktop's calendars allowed once, the next launch reads their store.
    test::writeFile(paths::configFolder() / "settings.json", "{\"calendarAllowed\": true}\n");
    test::RunningKivro app({"--no-onboarding"}, onBus(bus));
    ASSERT_TRUE(app.waitFor("launch:done", 120000)) << app.stderrText().toStdString();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return standIns.started().contains("org.gnome.evolution.dataserver.Sources5"); }, 60000))
        << standIns.started().join(' ').toStdString();
}
