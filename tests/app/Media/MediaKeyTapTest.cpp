#include "Kivro/Media/MediaKeyTap.h"
#include "Kivro/Base/HUDModel.h"
#include "Kivro/Base/SettingKeys.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Kit/Palette.h"
#include "Kivro/Platform/fake/FakeMediaKeys.h"
#include "Kivro/Platform/fake/FakeTrust.h"

#include "TestEnv.h"
#include "WaylandSessionEnv.h"

#include <gtest/gtest.h>

#include <vector>

using namespace kivro;

namespace {

class MediaKeyTapTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto keys = std::make_unique<FakeMediaKeys>();
        fake = keys.get();
        Platform::setMediaKeys(std::move(keys));
        auto trust = std::make_unique<FakeTrust>();
        this->trust = trust.get();
        Platform::setTrust(std::move(trust));
        tap = std::make_unique<MediaKeyTap>(hud);
        tap->answeringKeys = [this] { return answering; };
        tap->volumeKey = [this](int key, bool fine) {
            volumeCalls.push_back({key, fine});
            return handles;
        };
        tap->brightnessKey = [this](bool up, bool fine) {
            brightnessCalls.push_back({up, fine});
            return handles;
        };
        tap->ownWindowActive = [this] { return ownWindow; };
    }
    void TearDown() override { tap.reset(); }

    FakeMediaKeys* fake = nullptr;
    FakeTrust* trust = nullptr;
    HUDModel hud;
    std::unique_ptr<MediaKeyTap> tap;
    std::set<int> answering{0, 1, 7, 2, 3};
    bool handles = true;
    bool ownWindow = false;
    std::vector<std::pair<int, bool>> volumeCalls;
    std::vector<std::pair<bool, bool>> brightnessCalls;
};

TEST_F(MediaKeyTapTest, TakesOnlyKeysWhoseLevelCanBeSetAndNotThoseAnotherProgramHolds) {
    answering = {0, 1, 7};
    fake->taken = {1};
    tap->start();
    EXPECT_TRUE(tap->isRunning());
    EXPECT_EQ(tap->held(), (std::set<int>{0, 7}));
    EXPECT_TRUE(fake->watching);

    // Checked again at every start: a backlight that appeared is taken now.
    answering = {0, 1, 7, 2, 3};
    tap->start();
    EXPECT_EQ(tap->held(), (std::set<int>{0, 2, 3, 7}));
    tap->stop();
    EXPECT_TRUE(fake->held.empty());
    EXPECT_FALSE(fake->watching);
    EXPECT_FALSE(tap->isRunning());
}

TEST_F(MediaKeyTapTest, WithoutInputMonitoringNothingIsTaken) {
    trust->input = false;
    tap->start();
    EXPECT_FALSE(tap->isRunning());
    EXPECT_EQ(fake->grabCalls, 0);
}

TEST_F(MediaKeyTapTest, InAWaylandSessionNothingIsTaken) {
    test::WaylandSessionEnv wayland;
    tap->start();
    EXPECT_FALSE(tap->isRunning());
    EXPECT_EQ(fake->grabCalls, 0);
    EXPECT_FALSE(fake->watching);
}

TEST_F(MediaKeyTapTest, PressesGoToTheirLevelAndShiftAltIsFine) {
    tap->start();
    fake->press(0);
    fake->press(1, true);
    fake->press(7);
    fake->press(2, true);
    fake->press(3);
    EXPECT_EQ(volumeCalls, (std::vector<std::pair<int, bool>>{{0, false}, {1, true}, {7, false}}));
    EXPECT_EQ(brightnessCalls, (std::vector<std::pair<bool, bool>>{{true, true}, {false, false}}));
    EXPECT_EQ(tap->swallowed(), (std::set<int>{0, 1, 2, 3, 7}));

    // Repeats while held are presses too; the one release ends the key.
    fake->press(0);
    fake->press(0);
    EXPECT_EQ(volumeCalls.size(), 5u);
    fake->release(0);
    EXPECT_FALSE(tap->swallowed().contains(0));

    handles = false;
    fake->release(1);
    fake->press(1);
    EXPECT_FALSE(tap->swallowed().contains(1));

    // Turning the tap off while a key is down forgets it.
    tap->stop();
    EXPECT_TRUE(tap->swallowed().empty());
    fake->held = {0};
    fake->press(0);
    EXPECT_EQ(volumeCalls.size(), 6u);
}

TEST_F(MediaKeyTapTest, CapsLockShowsOnAndOffOnlyWhenItChanges) {
    tap->start();
    std::vector<std::optional<HUDModel::HUD>> shown;
    QObject::connect(&hud, &HUDModel::currentChanged, tap.get(), [&] { shown.push_back(hud.current()); });
    fake->setCaps(true);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(*shown[0], (HUDModel::HUD{"capslock.fill", std::nullopt, QString("On"), Palette::accent()}));
    fake->setCaps(true);
    EXPECT_EQ(shown.size(), 1u);
    fake->setCaps(false);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(*shown[1], (HUDModel::HUD{"capslock", std::nullopt, QString("Off"), std::nullopt}));

    // While one of Kivro's windows is active nothing shows, and the state seen stays the last one.
    ownWindow = true;
    fake->setCaps(true);
    EXPECT_EQ(shown.size(), 2u);
    EXPECT_FALSE(tap->capsOn());
    ownWindow = false;
    fake->setCaps(true);
    EXPECT_EQ(shown.size(), 3u);
    EXPECT_TRUE(tap->capsOn());
}

TEST_F(MediaKeyTapTest, EachTapFollowsTheSwitchOfItsOwnSettings) {
    // Two sets of parts in one process: the second tap follows its switch as the first does.
    Settings first(test::testHome() / "first.json");
    Settings second(test::testHome() / "second.json");
    first.set(Keys::hudReplace, false);
    second.set(Keys::hudReplace, false);
    MediaKeyTap other(hud);
    other.answeringKeys = [this] { return answering; };
    tap->follow(first);
    other.follow(second);
    EXPECT_FALSE(tap->isRunning());
    EXPECT_FALSE(other.isRunning());

    second.set(Keys::hudReplace, true);
    EXPECT_TRUE(other.isRunning());
    EXPECT_FALSE(tap->isRunning());
    first.set(Keys::hudReplace, true);
    EXPECT_TRUE(tap->isRunning());

    // Following again watches no second time: one write, one start.
    other.follow(second);
    second.set(Keys::hudReplace, false);
    EXPECT_FALSE(other.isRunning());
    const int grabs = fake->grabCalls;
    second.set(Keys::hudReplace, true);
    EXPECT_EQ(fake->grabCalls, grabs + 1);
}

} // namespace
