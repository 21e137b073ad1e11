#include "Kivro/Media/SystemEvents.h"
#include "../Shell/FakeDesktop.h"
#include "Kivro/Base/HUDModel.h"
#include "Kivro/Base/SettingKeys.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Kit/Palette.h"
#include "Kivro/Pet/PetModel.h"
#include "TestEnv.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace kivro;

namespace {
class SystemEventsTest : public ::testing::Test {
protected:
    void SetUp() override { events.start(); }
    std::optional<QString> label() {
        const auto& shown = hud.current();
        return shown ? shown->label : std::nullopt;
    }

    test::FakeDesktop desktop = test::FakeDesktop::install();
    Settings settings{test::testHome() / "settings.json"};
    HUDModel hud;
    SystemEvents events{settings, hud};
};
} // namespace

TEST_F(SystemEventsTest, AnUnlockAfterMoreThanAMinuteGreets) {
    std::vector<MascotSignal::Kind> pet;
    QObject guard;
    QObject::connect(&events, &SystemEvents::petSignal, &guard,
                     [&](const MascotSignal& s) { pet.push_back(s.kind()); });
    EXPECT_TRUE(desktop.lockEvents->started);
    desktop.lockEvents->lock();
    desktop.clock->advance(60);
    desktop.lockEvents->unlock();
    EXPECT_FALSE(hud.current());

    desktop.lockEvents->lock();
    desktop.lockEvents->lock(); // a second service reports the same lock
    desktop.clock->advance(61);
    desktop.lockEvents->unlock();
    EXPECT_EQ(hud.current(),
              (HUDModel::HUD{"hand.wave.fill", std::nullopt, QString("Hi!"), Palette::accent()}));
    EXPECT_EQ(pet, std::vector<MascotSignal::Kind>{MascotSignal::Kind::welcomeBack});
    desktop.clock->advance(2.5);
    EXPECT_FALSE(hud.current());
    desktop.lockEvents->unlock(); // its duplicate greets nobody
    EXPECT_FALSE(hud.current());
}

TEST_F(SystemEventsTest, HeadphonesShowTheirBatteryWhileTheSwitchIsOn) {
    desktop.bluetooth->connect("/buds", 0x240404, "Buds");
    EXPECT_FALSE(desktop.bluetooth->watching());
    settings.set(Keys::airpodsHUD, true);
    events.applyBluetooth();
    events.applyBluetooth();
    EXPECT_EQ(desktop.bluetooth->registrations, 1);

    desktop.bluetooth->batteries["/pods"] = 80;
    desktop.bluetooth->connect("/pods", 0x240418, "", "AirPods Pro");
    desktop.clock->advance(2.4);
    EXPECT_FALSE(hud.current());
    desktop.clock->advance(0.1);
    EXPECT_EQ(hud.current(), (HUDModel::HUD{"airpods", std::nullopt, QString("80%"), Palette::accent()}));

    desktop.bluetooth->connect("/studio", 0x240418, "Studio");
    desktop.clock->advance(2.5);
    EXPECT_EQ(hud.current()->symbol, "headphones");
    EXPECT_EQ(label(), "Connected");

    hud.hideNow();
    desktop.bluetooth->connect("/mouse", 0x002580, "Mouse");
    desktop.bluetooth->connect("/nameless", std::nullopt, "Thing");
    desktop.clock->advance(3);
    EXPECT_FALSE(hud.current());

    settings.set(Keys::airpodsHUD, false);
    EXPECT_FALSE(desktop.bluetooth->watching()) << "the switch is heard without a call";
    events.applyBluetooth();
    EXPECT_FALSE(desktop.bluetooth->watching());
}
