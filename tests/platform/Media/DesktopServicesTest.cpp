#include "DBusMock.h"
#include "Kivro/Base/HUDModel.h"
#include "Kivro/Base/NotchStatus.h"
#include "Kivro/Base/SettingKeys.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Media/KeepAwake.h"
#include "Kivro/Media/SystemEvents.h"
#include "Kivro/Media/SystemHUD.h"
#include "Kivro/Platform/fake/FakeClock.h"
#include "Kivro/Platform/linux/BluezBluetoothAudio.h"
#include "Kivro/Platform/linux/DBusLockEvents.h"
#include "Kivro/Platform/linux/LogindBacklight.h"
#include "Kivro/Platform/linux/ScreenSaverInhibitor.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace kivro;

namespace {
const QString kMockInterface = QStringLiteral("org.freedesktop.DBus.Mock");

QDBusMessage call(const QDBusConnection& bus, const QString& service, const QString& path,
                  const QString& interface, const QString& method, const QVariantList& args) {
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(args);
    return QDBusConnection(bus).call(message, QDBus::Block, 5000);
}

bool ok(const QDBusMessage& reply) {
    if (reply.type() != QDBusMessage::ReplyMessage)
        ADD_FAILURE() << reply.errorMessage().toStdString();
    return reply.type() == QDBusMessage::ReplyMessage;
}

class DesktopServicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::haveDbusmock())
            GTEST_SKIP() << "python3-dbusmock is missing";
        auto fake = std::make_unique<FakeClock>();
        clock = fake.get();
        Platform::setClock(std::move(fake));
    }

    FakeClock* clock = nullptr;
    Settings settings{test::testHome() / "settings.json"};
    HUDModel hud;
};

void writeDevice(const std::filesystem::path& dir, const std::string& type, const std::string& max,
                 const std::string& now) {
    std::filesystem::create_directories(dir);
    test::writeFile(dir / "type", type + "\n");
    test::writeFile(dir / "max_brightness", max + "\n");
    test::writeFile(dir / "brightness", now + "\n");
}
} // namespace

TEST_F(DesktopServicesTest, BrightnessIsReadFromSysfsAndWrittenThroughLogind) {
    test::PrivateBus bus("backlight-bus");
    test::Mock logind(bus, "logind", "org.freedesktop.login1", true);
    ASSERT_TRUE(logind.ready());
    const QDBusConnection connection = bus.connection();
    ASSERT_TRUE(ok(call(connection, "org.freedesktop.login1", "/org/freedesktop/login1", kMockInterface,
                        "AddSession", {"c1", "seat0", quint32(1000), "user", true})));
    const auto root = test::makeTempDir("backlight");
    writeDevice(root / "acpi_video0", "firmware", "16", "garbage");
    writeDevice(root / "intel_backlight", "raw", "1600", "800");
    writeDevice(root / "panel", "platform", "1600", "784");
    const QString code = QString("open('%1/' + args[1] + '/brightness', 'w').write(str(args[2]))")
                             .arg(QString::fromStdString(root.string()));
    ASSERT_TRUE(
        ok(call(connection, "org.freedesktop.login1", "/org/freedesktop/login1/session/c1", kMockInterface,
                "AddMethod", {"org.freedesktop.login1.Session", "SetBrightness", "ssu", "", code})));

    auto backlight =
        std::make_unique<LogindBacklight>(root, "/org/freedesktop/login1/session/c1", connection);
    LogindBacklight& panel = *backlight;
    // Firmware would come first, but its level is garbage: the platform device is next.
    EXPECT_EQ(panel.builtin(), "panel");
    EXPECT_FALSE(panel.brightness("acpi_video0"));
    EXPECT_FALSE(panel.brightness("../panel"));
    Platform::setBacklight(std::move(backlight));

    ASSERT_TRUE(SystemHUD::brightnessKey(hud, true, false)); // 0.49 → 9/16
    EXPECT_EQ(hud.current()->symbol, "sun.max.fill");
    EXPECT_EQ(hud.current()->value, 0.5625);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return test::readFile(root / "panel" / "brightness") == "900"; }, 60000));

    // A session that refuses: the notch shows the panel as it stands, and the next keys go to the
    // desktop.
    Platform::setBacklight(
        std::make_unique<LogindBacklight>(root, "/org/freedesktop/login1/session/none", bus.connection()));
    ASSERT_TRUE(SystemHUD::brightnessKey(hud, true, false));
    EXPECT_GT(hud.current()->value, 0.5625) << "shown as asked until logind answers";
    EXPECT_TRUE(QTest::qWaitFor([&] { return hud.current()->value == 0.5625; }, 60000))
        << "shown as it stands once refused";
    EXPECT_FALSE(SystemHUD::brightnessKey(hud, true, false));
    Platform::setBacklight(
        std::make_unique<LogindBacklight>(test::makeTempDir("empty"), "/x", bus.connection()));
    EXPECT_FALSE(SystemHUD::brightnessKey(hud, true, false));
    Platform::setBacklight(nullptr);
}

TEST_F(DesktopServicesTest, LocksFromTheScreenSaverAndLogindGreetAfterAMinute) {
    test::PrivateBus session("lock-session");
    test::PrivateBus system("lock-system");
    test::Mock logind(system, "logind", "org.freedesktop.login1", true);
    ASSERT_TRUE(logind.ready());
    ASSERT_TRUE(ok(call(system.connection(), "org.freedesktop.login1", "/org/freedesktop/login1",
                        kMockInterface, "AddSession", {"c7", "seat0", quint32(1000), "user", true})));
    qputenv("XDG_SESSION_ID", "c7");
    auto events = std::make_unique<DBusLockEvents>(session.connection(), system.connection());
    DBusLockEvents* lock = events.get();
    Platform::setLockEvents(std::move(events));
    SystemEvents greeter(settings, hud);
    greeter.start();
    qunsetenv("XDG_SESSION_ID");
    QSignalSpy changes(lock, &LockEvents::lockChanged);

    // The screen saver's own owner is heard; another peer sending the same signal is not.
    QDBusConnection owner = QDBusConnection::connectToBus(session.address(), "screensaver-owner");
    ASSERT_TRUE(owner.registerService("org.freedesktop.ScreenSaver"));
    QDBusConnection stranger = QDBusConnection::connectToBus(session.address(), "stranger");
    auto active = [](bool on) {
        QDBusMessage signal = QDBusMessage::createSignal("/org/freedesktop/ScreenSaver",
                                                         "org.freedesktop.ScreenSaver", "ActiveChanged");
        signal << on;
        return signal;
    };
    stranger.send(active(true));
    owner.send(active(true));
    ASSERT_TRUE(changes.wait(3000));
    QTest::qWait(200);
    EXPECT_EQ(changes.count(), 1);
    clock->advance(60);
    owner.send(active(false));
    ASSERT_TRUE(changes.wait(3000));
    EXPECT_FALSE(hud.current());

    // logind's LockedHint, 61 s.
    const QString sessionPath = "/org/freedesktop/login1/session/c7";
    ASSERT_TRUE(ok(call(system.connection(), "org.freedesktop.login1", sessionPath,
                        "org.freedesktop.login1.Session", "SetLockedHint", {true})));
    ASSERT_TRUE(changes.wait(3000));
    clock->advance(61);
    ASSERT_TRUE(ok(call(system.connection(), "org.freedesktop.login1", sessionPath,
                        "org.freedesktop.login1.Session", "SetLockedHint", {false})));
    ASSERT_TRUE(changes.wait(3000));
    ASSERT_TRUE(hud.current());
    EXPECT_EQ(hud.current()->label, "Hi!");
    QDBusConnection::disconnectFromBus("screensaver-owner");
    QDBusConnection::disconnectFromBus("stranger");
    Platform::setLockEvents(nullptr);
}

TEST_F(DesktopServicesTest, HeadphonesConnectingOverBluezShowTheirBattery) {
    test::PrivateBus bus("bluez-bus");
    test::Mock bluez(bus, "bluez5", "org.bluez", true);
    ASSERT_TRUE(bluez.ready());
    const QDBusConnection connection = bus.connection();
    ASSERT_TRUE(ok(call(connection, "org.bluez", "/", "org.bluez.Mock", "AddAdapter", {"hci0", "laptop"})));
    auto addDevice = [&](const QString& address, const QString& alias, std::optional<quint32> deviceClass,
                         std::optional<QVariant> percentage) {
        const QDBusMessage reply =
            call(connection, "org.bluez", "/", "org.bluez.Mock", "AddDevice", {"hci0", address, alias});
        const QVariant returned = reply.arguments().value(0);
        const QString path =
            returned.canConvert<QDBusObjectPath>() && !returned.value<QDBusObjectPath>().path().isEmpty()
                ? returned.value<QDBusObjectPath>().path()
                : returned.toString();
        if (deviceClass)
            ok(call(connection, "org.bluez", path, kMockInterface, "UpdateProperties",
                    {"org.bluez.Device1", QVariantMap{{"Class", *deviceClass}}}));
        if (percentage)
            ok(call(connection, "org.bluez", path, kMockInterface, "AddProperties",
                    {"org.bluez.Battery1", QVariantMap{{"Percentage", *percentage}}}));
        return path;
    };
    addDevice("11:22:33:44:55:01", "Jo's AirPods", 0x240418u, QVariant::fromValue(uchar(80)));
    addDevice("11:22:33:44:55:02", "Mouse", 0x002580u, QVariant::fromValue(uchar(50)));
    addDevice("11:22:33:44:55:03", "Odd Buds", 0x240404u, QVariant::fromValue(qint32(70)));
    addDevice("11:22:33:44:55:04", "No Class", std::nullopt, std::nullopt);

    Platform::setBluetoothAudio(std::make_unique<BluezBluetoothAudio>(connection));
    settings.set(Keys::airpodsHUD, true);
    SystemEvents events(settings, hud);
    events.start();
    // Waits for the connection to be announced and, past the battery's delay, for its level to be
    // shown when the device is headphones.
    auto connectAndWait = [&](const QString& address, bool headphones = true) {
        hud.hideNow();
        QSignalSpy announced(&Platform::bluetoothAudio(), &BluetoothAudio::connected);
        ok(call(connection, "org.bluez", "/", "org.bluez.Mock", "ConnectDevice", {"hci0", address}));
        ASSERT_TRUE(announced.wait(10000));
        clock->advance(SystemEvents::kBatteryDelaySeconds);
        if (headphones)
            ASSERT_TRUE(QTest::qWaitFor([&] { return hud.current().has_value(); }, 10000));
    };

    connectAndWait("11:22:33:44:55:01");
    ASSERT_TRUE(hud.current());
    EXPECT_EQ(hud.current()->symbol, "airpods");
    EXPECT_EQ(hud.current()->label, "80%");

    connectAndWait("11:22:33:44:55:02", false);
    EXPECT_FALSE(hud.current());
    connectAndWait("11:22:33:44:55:04", false);
    EXPECT_FALSE(hud.current());

    connectAndWait("11:22:33:44:55:03"); // a battery level of the wrong type is no level
    ASSERT_TRUE(hud.current());
    EXPECT_EQ(hud.current()->label, "Connected");
    Platform::setBluetoothAudio(nullptr);
}

TEST_F(DesktopServicesTest, KeepAwakeInhibitsOnceAndGivesItBack) {
    test::PrivateBus bus("screensaver-bus");
    test::Mock saver(bus,
                     test::Mock::BareObject{"org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                                            "org.freedesktop.ScreenSaver"});
    ASSERT_TRUE(saver.ready());
    ASSERT_TRUE(ok(call(bus.connection(), "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                        kMockInterface, "AddMethod",
                        {"org.freedesktop.ScreenSaver", "Inhibit", "ss", "u", "ret = 42"})));
    ASSERT_TRUE(
        ok(call(bus.connection(), "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                kMockInterface, "AddMethod", {"org.freedesktop.ScreenSaver", "UnInhibit", "u", "", ""})));
    Platform::setDisplaySleep(std::make_unique<ScreenSaverInhibitor>(bus.connection()));
    NotchStatus status;
    KeepAwake awake(status);
    awake.set(true);
    awake.set(true);
    EXPECT_TRUE(awake.isOn());
    // Given back even when the switch goes off before the service has answered.
    awake.set(false);
    EXPECT_FALSE(awake.isOn());
    EXPECT_TRUE(QTest::qWaitFor([&] { return saver.calls().contains("UnInhibit 42"); }, 20000))
        << saver.calls().toStdString();
    EXPECT_EQ(saver.calls().count("Inhibit \"Kivro\" \"Kivro: keep awake\""), 1)
        << saver.calls().toStdString();
    EXPECT_EQ(saver.calls().count("UnInhibit 42"), 1) << saver.calls().toStdString();
    Platform::setDisplaySleep(nullptr);
}
