#include "KivroCore/Media/FocusTimerState.h"

#include <gtest/gtest.h>

using namespace kivro;
using Phase = FocusTimerState::Phase;

TEST(FocusTimerStateTest, RemainingFollowsThePhaseAndNeverGoesNegative) {
    FocusTimerState timer;
    EXPECT_TRUE(timer.idle());
    EXPECT_DOUBLE_EQ(timer.remaining(0, 50, 5), 3000); // idle shows a full focus period
    EXPECT_DOUBLE_EQ(timer.start(100, 25, 5), 1500);
    EXPECT_EQ(timer.phase, Phase::focus);
    EXPECT_DOUBLE_EQ(timer.remaining(700, 25, 5), 900);
    EXPECT_DOUBLE_EQ(timer.remaining(1601, 25, 5), 0); // past the end, before the task fired
    // Changing the setting does not move a running period.
    EXPECT_DOUBLE_EQ(timer.remaining(700, 50, 5), 900);
}

TEST(FocusTimerStateTest, PauseKeepsTheTimeLeftAndResumeEndsAfterIt) {
    FocusTimerState timer;
    timer.start(0, 25, 5);
    ASSERT_TRUE(timer.pause(1500 - 750)); // 12:30 left
    EXPECT_TRUE(timer.paused());
    EXPECT_FALSE(timer.running());
    EXPECT_DOUBLE_EQ(*timer.pausedRemaining, 750);
    EXPECT_DOUBLE_EQ(timer.remaining(99999, 25, 5), 750); // stands still
    EXPECT_FALSE(timer.pause(2000));                      // pausing a paused timer does nothing
    EXPECT_DOUBLE_EQ(timer.start(5000, 25, 5), 750);
    EXPECT_DOUBLE_EQ(*timer.endDate, 5750);
    EXPECT_EQ(timer.phase, Phase::focus);
    EXPECT_FALSE(timer.pausedRemaining);

    FocusTimerState idle;
    EXPECT_FALSE(idle.pause(10));
    EXPECT_TRUE(idle.idle());
}

TEST(FocusTimerStateTest, StartWhileRunningRestartsAtFullLength) {
    FocusTimerState timer;
    timer.start(0, 25, 5);
    EXPECT_DOUBLE_EQ(timer.start(600, 25, 5), 1500);
    EXPECT_DOUBLE_EQ(*timer.endDate, 2100);
}

TEST(FocusTimerStateTest, FocusHandsOverToABreakAndTheBreakEndsIdle) {
    FocusTimerState timer;
    timer.start(0, 25, 7);
    double breakLength = 0;
    EXPECT_EQ(timer.finish(1500, 25, 7, &breakLength), FocusTimerState::Finish::breakStarted);
    EXPECT_EQ(timer.phase, Phase::rest);
    EXPECT_EQ(timer.completedToday, 1);
    EXPECT_DOUBLE_EQ(breakLength, 420);
    EXPECT_DOUBLE_EQ(*timer.endDate, 1920);
    EXPECT_EQ(timer.finish(1920, 25, 7, nullptr), FocusTimerState::Finish::backToIdle);
    EXPECT_TRUE(timer.idle());
    EXPECT_EQ(timer.completedToday, 1);

    // Reset during a break: idle, the count kept.
    timer.start(2000, 25, 7);
    timer.finish(3500, 25, 7, nullptr);
    timer.reset();
    EXPECT_TRUE(timer.idle());
    EXPECT_EQ(timer.completedToday, 2);
}
