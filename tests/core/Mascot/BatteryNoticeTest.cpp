#include "KivroCore/Mascot/BatteryNotice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace kivro;
using Tint = BatteryNotice::Tint;
using Reaction = BatteryNotice::Reaction;

namespace {
struct NoticeCase {
    const char* name;
    std::optional<BatteryState> last;
    BatteryState current;
    std::optional<BatteryNotice> want;
};
} // namespace

TEST(BatteryNoticeTest, MessagesForPowerChanges) {
    const std::vector<NoticeCase> cases = {
        {"first reading", std::nullopt, {0.5, false}, std::nullopt},
        {"falls to 19 %",
         BatteryState{0.21, false},
         {0.19, false},
         BatteryNotice{"battery.25percent", "19%", Tint::red, 4.0, Reaction::alert}},
        {"15 % crosses nothing", BatteryState{0.19, false}, {0.15, false}, std::nullopt},
        {"falls to 9 %",
         BatteryState{0.15, false},
         {0.09, false},
         BatteryNotice{"battery.0percent", "9%", Tint::red, 4.0, Reaction::alert}},
        {"exactly 20 % counts",
         BatteryState{0.25, false},
         {0.2, false},
         BatteryNotice{"battery.25percent", "20%", Tint::red, 4.0, Reaction::alert}},
        {"unplugged at half",
         BatteryState{0.5, true},
         {0.5, false},
         BatteryNotice{"battery.50percent", "50%", Tint::none, 2.2, Reaction::none}},
        {"plugged in at 87.5 %",
         BatteryState{0.875, false},
         {0.875, true},
         BatteryNotice{"battery.100percent.bolt", "88%", Tint::accent, 2.2, Reaction::pluggedIn}},
        {"unplug and drop: only the unplug",
         BatteryState{0.25, true},
         {0.15, false},
         BatteryNotice{"battery.25percent", "15%", Tint::none, 2.2, Reaction::none}},
        {"falling while charging", BatteryState{0.25, true}, {0.15, true}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BatteryNotice::decide(c.last, c.current), c.want) << c.name;
}

TEST(BatteryNoticeTest, SymbolSteps) {
    EXPECT_EQ(BatteryNotice::symbolFor(0.12), "battery.0percent");
    EXPECT_EQ(BatteryNotice::symbolFor(0.13), "battery.25percent");
    EXPECT_EQ(BatteryNotice::symbolFor(0.62), "battery.50percent");
    EXPECT_EQ(BatteryNotice::symbolFor(0.87), "battery.75percent");
    EXPECT_EQ(BatteryNotice::symbolFor(1.2), "battery.100percent");
}

TEST(BatteryStateTest, ReadsUPowerAndSysfsValues) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(BatteryState::fromUPower(true, 2u, 45.0, true), (BatteryState{0.45, false}));
    EXPECT_EQ(BatteryState::fromUPower(true, 2u, 90.0, false), (BatteryState{0.9, true}));
    EXPECT_FALSE(BatteryState::fromUPower(false, 2u, 45.0, true));
    EXPECT_FALSE(BatteryState::fromUPower(true, 1u, 45.0, true)) << "a line-power device";
    EXPECT_FALSE(BatteryState::fromUPower(true, 2u, nan, true));
    EXPECT_FALSE(BatteryState::fromUPower(std::nullopt, 2u, 45.0, true));
    EXPECT_FALSE(BatteryState::fromUPower(true, 2u, std::nullopt, true));

    EXPECT_EQ(BatteryState::fromSysfs("Battery\n", "45\n", "Discharging\n"), (BatteryState{0.45, false}));
    EXPECT_EQ(BatteryState::fromSysfs("Battery", "100", "Full"), (BatteryState{1.0, true}));
    EXPECT_FALSE(BatteryState::fromSysfs("Mains", "100", "Charging"));
    EXPECT_FALSE(BatteryState::fromSysfs("Battery", "4x5", "Charging"));
    EXPECT_FALSE(BatteryState::fromSysfs("Battery", "", "Charging"));
    EXPECT_FALSE(BatteryState::fromSysfs("Battery", "-3", "Charging"));
}
