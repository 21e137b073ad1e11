#include "X11Driver.h"

#include "Kivro/Base/HUDModel.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Pet/PetModel.h"
#include "Kivro/Pet/PowerMonitor.h"
#include "Kivro/Platform/fake/FakeClock.h"
#include "Kivro/Platform/fake/FakeInputIdle.h"
#include "Kivro/Platform/linux/UPowerSource.h"

#include "DBusMock.h"
#include "TestEnv.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QProcess>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace kivro;
using namespace kivro::test;

namespace {
const QString kUPower = QStringLiteral("org.freedesktop.UPower");
const QString kPath = QStringLiteral("/org/freedesktop/UPower");
const QString kDisplay = QStringLiteral("/org/freedesktop/UPower/devices/DisplayDevice");

// A private bus with python3-dbusmock's UPower stand-in on it, as the system bus of a laptop.
class UPowerSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        privateBus = std::make_unique<PrivateBus>(QStringLiteral("upower-bus-%1").arg(serial + 1));
        address = privateBus->address();
        ASSERT_FALSE(address.isEmpty());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), address);
        mock.setProcessEnvironment(env);
        mock.start(QStringLiteral("/usr/bin/python3"), {"-m", "dbusmock", "--template", "upower"});
        bus = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(address, QStringLiteral("upower-test-%1").arg(++serial)));
        ASSERT_TRUE(bus->isConnected());
        ASSERT_TRUE(
            waitUntil([this] { return bus->interface()->isServiceRegistered(kUPower).value(); }, 60000));
    }
    void TearDown() override {
        bus.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("upower-test-%1").arg(serial));
        mock.kill();
        mock.waitForFinished();
        privateBus.reset();
    }
    void setDisplay(const QVariantMap& properties) {
        auto call =
            QDBusMessage::createMethodCall(kUPower, kPath, QStringLiteral("org.freedesktop.DBus.Mock"),
                                           QStringLiteral("SetDeviceProperties"));
        call << QVariant::fromValue(QDBusObjectPath(kDisplay)) << properties;
        const QDBusMessage reply = bus->call(call);
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    }
    void setOnBattery(bool on) {
        auto call = QDBusMessage::createMethodCall(
            kUPower, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
        call << kUPower << QStringLiteral("OnBattery") << QVariant::fromValue(QDBusVariant(on));
        const QDBusMessage reply = bus->call(call);
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    }
    static QVariantMap battery(double percent) {
        return {{"Type", QVariant::fromValue(2u)}, {"IsPresent", true},  {"Percentage", percent},
                {"Energy", percent / 2},           {"EnergyFull", 50.0}, {"State", QVariant::fromValue(2u)}};
    }

    static inline int serial = 0;
    std::unique_ptr<PrivateBus> privateBus;
    QProcess mock;
    QString address;
    std::unique_ptr<QDBusConnection> bus;
};
} // namespace

TEST_F(UPowerSourceTest, ReadsTheDisplayDeviceAndRejectsOddValues) {
    setDisplay(battery(45));
    setOnBattery(true);
    UPowerSource source(*bus, makeTempDir("no-supplies"));
    // The first read asks without waiting, and UPower's answer and each change it announces show in
    // a later read.
    auto readsAs = [&](std::optional<BatteryState> expected) {
        return waitUntil([&] { return source.read() == expected; }, 10000);
    };
    EXPECT_TRUE(readsAs(BatteryState{0.45, false}));
    setOnBattery(false);
    EXPECT_TRUE(readsAs(BatteryState{0.45, true}));

    setDisplay({{"Percentage", std::numeric_limits<double>::quiet_NaN()}});
    EXPECT_TRUE(readsAs(std::nullopt));
    setDisplay({{"Percentage", 45.0}});
    EXPECT_TRUE(readsAs(BatteryState{0.45, true}));
    setDisplay({{"Percentage", QStringLiteral("45")}});
    EXPECT_TRUE(readsAs(std::nullopt));
    setDisplay({{"Percentage", 45.0}});
    EXPECT_TRUE(readsAs(BatteryState{0.45, true}));
    setDisplay({{"Percentage", 45.0}, {"Type", QVariant::fromValue(1u)}});
    EXPECT_TRUE(readsAs(std::nullopt)) << "line power is no battery";
}

TEST_F(UPowerSourceTest, EachChangeReachesTheNotchAndThePetOnce) {
    auto clock = std::make_unique<FakeClock>();
    Platform::setClock(std::move(clock));
    Platform::setInputIdle(std::make_unique<FakeInputIdle>());
    setDisplay(battery(21));
    setOnBattery(true);
    // A laptop's kernel tells of its battery too, before UPower's first answer.
    const auto supplies = makeTempDir("supplies");
    writeFile(supplies / "BAT0" / "type", "Battery\n");
    writeFile(supplies / "BAT0" / "capacity", "21\n");
    writeFile(supplies / "BAT0" / "status", "Discharging\n");
    Platform::setPowerSource(std::make_unique<UPowerSource>(*bus, supplies));
    Settings settings{testHome() / "settings.json"};
    HUDModel hudModel;
    PetModel pet(settings, hudModel);
    std::vector<MascotSignal> seen;
    QObject::connect(&pet, &PetModel::signalHandled, [&](const MascotSignal& s) { seen.push_back(s); });
    std::vector<HUDModel::HUD> huds;
    QObject::connect(&hudModel, &HUDModel::currentChanged, [&] {
        if (hudModel.current())
            huds.push_back(*hudModel.current());
    });
    PowerMonitor monitor(pet, hudModel);
    monitor.start();
    ASSERT_TRUE(monitor.isListening());

    // Six properties change at once: six PropertiesChanged signals, one reading.
    setDisplay(battery(19));
    ASSERT_TRUE(waitUntil([&] { return !seen.empty(); }, 5000));
    QTest::qWait(300);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], MascotSignal::battery(0.19, false));
    EXPECT_EQ(seen[1], MascotSignal::alert());
    ASSERT_EQ(huds.size(), 1u);
    EXPECT_EQ(huds[0].symbol, "battery.25percent");
    EXPECT_EQ(huds[0].label, "19%");
    ASSERT_TRUE(huds[0].tint);

    setOnBattery(false);
    ASSERT_TRUE(waitUntil([&] { return seen.size() >= 4; }, 5000));
    QTest::qWait(300);
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[2], MascotSignal::battery(0.19, true));
    EXPECT_EQ(seen[3], MascotSignal::pluggedIn());
    ASSERT_EQ(huds.size(), 2u);
    EXPECT_EQ(huds[1].symbol, "battery.100percent.bolt");
    Platform::setPowerSource(nullptr);
}

TEST_F(UPowerSourceTest, WithoutUPowerTheKernelsBatteryIsRead) {
    const auto supplies = makeTempDir("supplies");
    writeFile(supplies / "AC" / "type", "Mains\n");
    writeFile(supplies / "BAT0" / "type", "Battery\n");
    writeFile(supplies / "BAT0" / "capacity", "57\n");
    writeFile(supplies / "BAT0" / "status", "Discharging\n");
    mock.kill();
    mock.waitForFinished();
    ASSERT_TRUE(waitUntil([this] { return !bus->interface()->isServiceRegistered(kUPower).value(); }, 5000));
    UPowerSource source(*bus, supplies);
    EXPECT_EQ(source.read(), (BatteryState{0.57, false}));
    writeFile(supplies / "BAT0" / "capacity", "garbage");
    EXPECT_FALSE(source.read());
}
