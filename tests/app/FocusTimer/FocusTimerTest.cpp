#include "Kivro/FocusTimer/FocusTimer.h"
#include "../Shell/FakeDesktop.h"
#include "Kivro/Base/HUDModel.h"
#include "Kivro/Base/NotchStatus.h"
#include "Kivro/Base/SettingKeys.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Kit/Palette.h"
#include "Kivro/Media/KeepAwake.h"
#include "Kivro/Pet/PetModel.h"
#include "TestEnv.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace kivro;

namespace {
class FocusTimerTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings.remove(Keys::focusMinutes);
        settings.remove(Keys::restMinutes);
    }

    test::FakeDesktop desktop = test::FakeDesktop::install();
    Settings settings{test::testHome() / "settings.json"};
    HUDModel hud;
    NotchStatus status;
    FocusTimer timer{settings, hud, status};
};
} // namespace

TEST_F(FocusTimerTest, AFocusPeriodEndsInABreakAndTheBreakInIdle) {
    settings.set(Keys::restMinutes, 2);
    int celebrations = 0;
    QObject guard;
    QObject::connect(&timer, &FocusTimer::petSignal, &guard, [&](const MascotSignal& s) {
        celebrations += s.kind() == MascotSignal::Kind::celebrate;
    });
    EXPECT_FALSE(status.snapshot().focusEnd);
    timer.start();
    EXPECT_EQ(timer.phase(), FocusTimer::Phase::focus);
    EXPECT_DOUBLE_EQ(timer.remaining(desktop.clock->date()), 1500);
    EXPECT_EQ(status.snapshot().focusPhase, NotchStatus::FocusPhase::focus);
    EXPECT_EQ(status.snapshot().focusEnd, timer.endDate()) << "the notch counts down with the timer";

    desktop.clock->advance(1499.9);
    EXPECT_EQ(timer.phase(), FocusTimer::Phase::focus);
    desktop.clock->advance(0.2);
    EXPECT_EQ(timer.phase(), FocusTimer::Phase::rest);
    EXPECT_EQ(status.snapshot().focusPhase, NotchStatus::FocusPhase::rest);
    EXPECT_TRUE(timer.running());
    EXPECT_EQ(timer.completedToday(), 1);
    EXPECT_EQ(celebrations, 1);
    EXPECT_EQ(hud.current(),
              (HUDModel::HUD{"checkmark.circle.fill", std::nullopt, QString("Break"), Palette::accent()}));
    EXPECT_EQ(desktop.sounds->played, std::vector<std::string>{"complete"});
    EXPECT_NEAR(timer.remaining(desktop.clock->date()), 119.9, 1e-6);

    desktop.clock->advance(4); // the HUD's 4 s
    EXPECT_FALSE(hud.current());
    desktop.clock->advance(116);
    EXPECT_EQ(timer.phase(), FocusTimer::Phase::idle);
    EXPECT_FALSE(timer.running());
    EXPECT_FALSE(status.snapshot().focusEnd);
    EXPECT_EQ(timer.completedToday(), 1);
    EXPECT_EQ(hud.current(), (HUDModel::HUD{"timer", std::nullopt, QString("Go!"), Palette::accent()}));
    EXPECT_EQ(desktop.sounds->played, (std::vector<std::string>{"complete", "alarm-clock-elapsed"}));
    EXPECT_EQ(desktop.clock->pendingCount(), 1); // only the HUD's own timer
}

TEST_F(FocusTimerTest, PauseCancelsTheEndAndResumeKeepsTheTimeLeft) {
    timer.start();
    desktop.clock->advance(1500 - 750);
    timer.pause();
    EXPECT_TRUE(timer.paused());
    EXPECT_FALSE(timer.endDate());
    desktop.clock->advance(5000);
    EXPECT_EQ(timer.phase(), FocusTimer::Phase::focus);
    EXPECT_EQ(timer.completedToday(), 0);
    timer.start();
    desktop.clock->advance(749);
    EXPECT_EQ(timer.phase(), FocusTimer::Phase::focus);
    desktop.clock->advance(1.5);
    EXPECT_EQ(timer.phase(), FocusTimer::Phase::rest);
}

TEST_F(FocusTimerTest, ResetDuringABreakIsSilentAndKeepsTheCount) {
    settings.set(SettingKey<double>{"focusMinutes"}, 2.5); // not an integer: 25 minutes
    timer.start();
    EXPECT_DOUBLE_EQ(timer.remaining(desktop.clock->date()), 1500);
    desktop.clock->advance(1500.5);
    ASSERT_EQ(timer.phase(), FocusTimer::Phase::rest);
    desktop.sounds->played.clear();
    hud.hideNow();
    timer.reset();
    desktop.clock->advance(1000);
    EXPECT_EQ(timer.phase(), FocusTimer::Phase::idle);
    EXPECT_EQ(timer.completedToday(), 1);
    EXPECT_TRUE(desktop.sounds->played.empty());
    EXPECT_FALSE(hud.current());
    settings.set(Keys::focusMinutes, 50);
    EXPECT_DOUBLE_EQ(timer.remaining(desktop.clock->date()), 3000);
}

TEST_F(FocusTimerTest, ObserversHearOnlyRealChanges) {
    QSignalSpy changed(&timer, &FocusTimer::changed);
    timer.pause(); // idle: nothing
    timer.reset();
    EXPECT_EQ(changed.count(), 0);
    timer.start();
    EXPECT_EQ(changed.count(), 1);
}

TEST(KeepAwakeTest, HoldsOnceAndReportsOnlyWhatWorked) {
    test::FakeDesktop desktop = test::FakeDesktop::install();
    NotchStatus status;
    KeepAwake awake(status);
    QSignalSpy changed(&awake, &KeepAwake::isOnChanged);
    awake.set(true);
    awake.set(true);
    EXPECT_TRUE(awake.isOn());
    EXPECT_TRUE(status.snapshot().keepAwake);
    EXPECT_EQ(desktop.displaySleep->inhibits, 1);
    awake.set(false);
    awake.set(false);
    EXPECT_FALSE(awake.isOn());
    EXPECT_EQ(desktop.displaySleep->releases, 1);
    desktop.displaySleep->refuse = true;
    awake.set(true);
    EXPECT_FALSE(awake.isOn());
    EXPECT_FALSE(status.snapshot().keepAwake);
    EXPECT_EQ(changed.count(), 2);
}
