#include "Kivro/Platform/linux/X11FrontApp.h"

#include "TestEnv.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>

#include <gtest/gtest.h>

#include <filesystem>

using namespace kivro;

namespace {

// A screen saver service on the session bus, answering as a locker does.
class ScreenSaverService final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    bool active = false;
public slots:
    bool GetActive() { return active; }
};

} // namespace

TEST(X11FrontApp, AnAppWithAppAsarBesideItsProgramIsElectron) {
    const auto dir = test::makeTempDir("app");
    std::filesystem::create_directories(dir / "resources");
    test::writeFile(dir / "chat", "");
    EXPECT_FALSE(X11FrontApp::isElectronExecutable((dir / "chat").string()));
    test::writeFile(dir / "resources" / "app.asar", "");
    EXPECT_TRUE(X11FrontApp::isElectronExecutable((dir / "chat").string()));
    EXPECT_FALSE(X11FrontApp::isElectronExecutable(""));
}

TEST(X11FrontApp, ADesktopEntryGivesItsNameAndOddIdsGiveNone) {
    const auto apps = std::filesystem::path(qgetenv("XDG_DATA_HOME").toStdString()) / "applications";
    std::filesystem::create_directories(apps);
    test::writeFile(apps / "org.example.Notes.desktop",
                    "[Desktop Action New]\nName=New Note\n[Desktop Entry]\nType=Application\nName=Notes\n");
    EXPECT_EQ(X11FrontApp::desktopEntryName("org.example.Notes"), "Notes");
    EXPECT_EQ(X11FrontApp::desktopEntryName("org.example.Notes.desktop"), "Notes");
    EXPECT_EQ(X11FrontApp::desktopEntryName("../applications/org.example.Notes"), "");
    EXPECT_EQ(X11FrontApp::desktopEntryName("missing"), "");
}

TEST(DBusScreenLock, FollowsTheSessionsScreenSaver) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    ScreenSaverService service;
    ASSERT_TRUE(bus.registerService("org.freedesktop.ScreenSaver"));
    ASSERT_TRUE(
        bus.registerObject("/org/freedesktop/ScreenSaver", &service, QDBusConnection::ExportAllSlots));
    DBusScreenLock lock;
    EXPECT_FALSE(lock.isLocked());
    service.active = true;
    EXPECT_TRUE(lock.isLocked());
    bus.unregisterObject("/org/freedesktop/ScreenSaver");
    bus.unregisterService("org.freedesktop.ScreenSaver");
}

#include "X11FrontAppTest.moc"
