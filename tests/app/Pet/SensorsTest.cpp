#include "Kivro/Base/SettingKeys.h"
#include "PetFixture.h"

#include "Kivro/Pet/PowerMonitor.h"
#include "Kivro/Pet/TypingMonitor.h"

#include "WaylandSessionEnv.h"

using namespace kivro;

namespace {
class SensorsTest : public test::PetFixture {};
} // namespace

TEST_F(SensorsTest, TypingFollowsTheSettingAndTheTrust) {
    PetModel pet(settings, hudModel);
    TypingMonitor monitor(settings, pet);
    monitor.apply();
    EXPECT_FALSE(keys->isInstalled()) << "off unless asked for";

    settings.set(Keys::reactToTyping, true);
    EXPECT_TRUE(keys->isInstalled()) << "a change of the setting applies at once";
    monitor.apply();
    EXPECT_EQ(keys->installs, 1);
    keys->press();
    keys->press();
    EXPECT_EQ(pet.typedCount(), 2);
    EXPECT_EQ(pet.mood(), Mood::typing);

    settings.set(Keys::reactToTyping, false);
    EXPECT_FALSE(keys->isInstalled());
    keys->press();
    EXPECT_EQ(pet.typedCount(), 2);

    trust->input = false;
    settings.set(Keys::reactToTyping, true);
    EXPECT_FALSE(keys->isInstalled()) << "nothing without the right to watch the keyboard";
    trust->input = true;
    monitor.apply();
    EXPECT_TRUE(keys->isInstalled());
}

TEST_F(SensorsTest, TypingStaysOffInAWaylandSession) {
    test::WaylandSessionEnv wayland;
    PetModel pet(settings, hudModel);
    TypingMonitor monitor(settings, pet);
    settings.set(Keys::reactToTyping, true);
    monitor.apply();
    EXPECT_FALSE(keys->isInstalled());
    EXPECT_EQ(keys->installs, 0);
}

TEST_F(SensorsTest, PowerMonitorStaysIdleWithoutABattery) {
    PetModel pet(settings, hudModel);
    PowerMonitor none(pet, hudModel);
    none.start();
    EXPECT_FALSE(none.isListening());
    EXPECT_EQ(power->watches, 0);

    power->state = BatteryState{0.5, true};
    power->canWatch = false;
    PowerMonitor unheard(pet, hudModel);
    unheard.start();
    EXPECT_FALSE(unheard.isListening());
}

TEST_F(SensorsTest, PowerChangesReachThePetAndTheNotch) {
    power->state = BatteryState{0.5, true};
    PetModel pet(settings, hudModel);
    PowerMonitor monitor(pet, hudModel);
    monitor.start();
    monitor.start();
    EXPECT_EQ(power->watches, 1);
    power->set(BatteryState{0.5, false});
    EXPECT_FALSE(pet.brain().batteryLow);
    ASSERT_TRUE(hud());
    EXPECT_EQ(hud()->symbol, "battery.50percent");
    EXPECT_EQ(hud()->label, "50%");
    EXPECT_FALSE(hud()->tint);
    power->set(BatteryState{0.09, false});
    EXPECT_TRUE(pet.brain().batteryLow);
    EXPECT_EQ(hud()->symbol, "battery.0percent");
    EXPECT_EQ(pet.mood(), Mood::alert);
    power->set(std::nullopt);
    EXPECT_EQ(monitor.last(), (BatteryState{0.09, false})) << "a failed reading keeps the last one";
}
