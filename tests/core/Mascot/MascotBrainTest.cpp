#include "KivroCore/Mascot/MascotBrain.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <ostream>

using namespace kivro;

namespace {

const TimePoint kNow = dates::fromUnixSeconds(1'800'000'000.0);

TimePoint after(double seconds) {
    return kNow + std::chrono::duration<double>(seconds);
}

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

} // namespace

// ---- reactions and quiet mode ----

struct ReactionCase {
    const char* name;
    MascotSignal signal;
    Mood reaction;
    double seconds;
    bool quietSkipped;
};

void PrintTo(const ReactionCase& c, std::ostream* os) {
    *os << c.name;
}

class BrainReaction : public ::testing::TestWithParam<ReactionCase> {};

TEST_P(BrainReaction, StartsItsReactionForItsTime) {
    MascotBrain brain;
    EXPECT_FALSE(brain.handle(GetParam().signal, kNow));
    EXPECT_EQ(brain.mood(kNow), GetParam().reaction);
    EXPECT_EQ(brain.nextChange(kNow), after(GetParam().seconds));
    EXPECT_EQ(brain.mood(after(GetParam().seconds)), Mood::idle) << "the end is exclusive";
}

TEST_P(BrainReaction, QuietModeSkipsOnlyThePlayfulOnes) {
    MascotBrain brain;
    brain.quiet = true;
    brain.handle(GetParam().signal, kNow);
    if (GetParam().quietSkipped) {
        EXPECT_FALSE(brain.reaction);
        EXPECT_EQ(brain.mood(kNow), Mood::idle);
        EXPECT_FALSE(brain.nextChange(kNow));
    } else {
        EXPECT_EQ(brain.mood(kNow), GetParam().reaction);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, BrainReaction,
    ::testing::Values(
        ReactionCase{"filesDropped", MascotSignal::filesDropped(1), Mood::eating, 1.2, false},
        ReactionCase{"filesDraggedOut", MascotSignal::filesDraggedOut(), Mood::burping, 0.9, false},
        ReactionCase{"clipboardCopied", MascotSignal::clipboardCopied(), Mood::curious, 0.8, true},
        ReactionCase{"petted", MascotSignal::petted(), Mood::love, 1.6, false},
        ReactionCase{"shaken", MascotSignal::shaken(), Mood::dizzy, 2.0, true},
        ReactionCase{"celebrate", MascotSignal::celebrate(), Mood::celebrating, 2.5, true},
        ReactionCase{"alert", MascotSignal::alert(), Mood::alert, 3.0, false},
        ReactionCase{"pluggedIn", MascotSignal::pluggedIn(), Mood::happy, 1.5, true},
        ReactionCase{"welcomeBack", MascotSignal::welcomeBack(), Mood::happy, 1.8, true},
        ReactionCase{"milestone", MascotSignal::milestone(), Mood::celebrating, 3.0, false},
        ReactionCase{"agentDone", MascotSignal::agentDone(), Mood::celebrating, 2.5, false},
        ReactionCase{"agentNeedsInput", MascotSignal::agentNeedsInput(), Mood::alert, 6.0, false},
        ReactionCase{"keyPressed", MascotSignal::keyPressed(), Mood::typing, 0.8, true}));

TEST(BrainReaction, StateSignalsStartNoReaction) {
    for (const MascotSignal& s :
         {MascotSignal::musicPlaying(true), MascotSignal::battery(0.05, false), MascotSignal::userIdle(30),
          MascotSignal::cursorNear(true), MascotSignal::cpuLoad(0.99),
          MascotSignal::agentActivity(AgentActivity::coding), MascotSignal::assistantBusy(true),
          MascotSignal::dictating(true)}) {
        MascotBrain brain;
        brain.handle(s, kNow);
        EXPECT_FALSE(brain.reaction);
        EXPECT_FALSE(brain.nextChange(kNow));
    }
}

TEST(BrainReaction, QuietWelcomeBackAndKeyPressStillResetIdleTime) {
    MascotBrain brain;
    brain.quiet = true;
    brain.handle(MascotSignal::userIdle(900), kNow);
    brain.handle(MascotSignal::welcomeBack(), kNow);
    EXPECT_EQ(brain.idleSeconds, 0);
    brain.handle(MascotSignal::userIdle(900), kNow);
    brain.handle(MascotSignal::keyPressed(), kNow);
    EXPECT_EQ(brain.idleSeconds, 0);
}

TEST(BrainReaction, KeyPressNeverCutsAnotherReactionShort) {
    MascotBrain brain;
    brain.handle(MascotSignal::filesDropped(1), kNow);
    brain.handle(MascotSignal::userIdle(50), after(0.1));
    brain.handle(MascotSignal::keyPressed(), after(0.5));
    EXPECT_EQ(brain.reaction, Mood::eating);
    EXPECT_EQ(brain.reactionUntil, after(1.2));
    EXPECT_EQ(brain.idleSeconds, 0);

    // Once eating is over, typing may start; a live typing reaction is extended.
    brain.handle(MascotSignal::keyPressed(), after(1.2));
    EXPECT_EQ(brain.reactionUntil, after(2.0));
    brain.handle(MascotSignal::keyPressed(), after(1.5));
    EXPECT_EQ(brain.reaction, Mood::typing);
    EXPECT_EQ(brain.reactionUntil, after(2.3));
}

TEST(BrainReaction, DictationEndsTheReactionForGood) {
    MascotBrain brain;
    brain.handle(MascotSignal::petted(), kNow);
    brain.handle(MascotSignal::dictating(true), after(0.2));
    EXPECT_EQ(brain.mood(after(0.2)), Mood::listening);
    brain.handle(MascotSignal::dictating(false), after(0.4));
    EXPECT_EQ(brain.mood(after(0.4)), Mood::idle) << "love does not come back";
    EXPECT_EQ(brain.reactionUntil, after(1.6)) << "the end time is kept";
    EXPECT_FALSE(brain.nextChange(after(0.4)));
}

TEST(BrainReaction, NextChangeIsAbsentForAFreshOrFinishedReaction) {
    MascotBrain brain;
    EXPECT_FALSE(brain.nextChange(kNow));
    brain.handle(MascotSignal::alert(), kNow);
    EXPECT_EQ(brain.nextChange(after(2.9)), after(3.0));
    EXPECT_FALSE(brain.nextChange(after(3.0)));
    EXPECT_FALSE(brain.nextChange(after(10)));
}

// ---- counters and levels ----

TEST(BrainCounters, FilesDroppedCountsFilesAndCapsTheXp) {
    MascotBrain brain;
    brain.handle(MascotSignal::filesDropped(12), kNow);
    EXPECT_EQ(brain.stats.filesKivroed, 12);
    EXPECT_EQ(brain.stats.xp, 10);
    brain.handle(MascotSignal::filesDropped(2), kNow);
    EXPECT_EQ(brain.stats.filesKivroed, 14);
    EXPECT_EQ(brain.stats.xp, 14);
}

TEST(BrainCounters, NoFilesChangeNothing) {
    for (std::int64_t n : {std::int64_t{0}, std::int64_t{-3}, std::numeric_limits<std::int64_t>::min()}) {
        MascotBrain brain;
        brain.idleSeconds = 42;
        const MascotBrain before = brain;
        EXPECT_FALSE(brain.handle(MascotSignal::filesDropped(n), kNow));
        EXPECT_EQ(brain, before) << n;
    }
}

TEST(BrainCounters, EventsCountIntoTheStats) {
    MascotBrain brain;
    brain.handle(MascotSignal::filesDraggedOut(), kNow);
    brain.handle(MascotSignal::petted(), kNow);
    brain.handle(MascotSignal::agentDone(), kNow);
    EXPECT_EQ(brain.stats.burps, 1);
    EXPECT_EQ(brain.stats.pets, 1);
    EXPECT_EQ(brain.stats.agentTasks, 1);
    EXPECT_EQ(brain.stats.xp, 4);
    for (const MascotSignal& s :
         {MascotSignal::clipboardCopied(), MascotSignal::shaken(), MascotSignal::celebrate(),
          MascotSignal::alert(), MascotSignal::pluggedIn(), MascotSignal::welcomeBack(),
          MascotSignal::milestone(), MascotSignal::agentNeedsInput(), MascotSignal::keyPressed()})
        brain.handle(s, kNow);
    EXPECT_EQ(brain.stats.xp, 4) << "the other events earn nothing";
}

TEST(BrainCounters, MusicCountsEachStartOnce) {
    MascotBrain brain;
    brain.handle(MascotSignal::musicPlaying(true), kNow);
    brain.handle(MascotSignal::musicPlaying(true), kNow);
    EXPECT_EQ(brain.stats.songs, 1);
    brain.handle(MascotSignal::musicPlaying(false), kNow);
    brain.handle(MascotSignal::musicPlaying(true), kNow);
    EXPECT_EQ(brain.stats.songs, 2);
    EXPECT_EQ(brain.stats.xp, 2);
}

TEST(BrainCounters, LevelRiseCelebratesInsteadOfTheSignalsOwnReaction) {
    MascotBrain brain(MascotStats{.xp = 9});
    brain.quiet = true;
    EXPECT_TRUE(brain.handle(MascotSignal::petted(), kNow));
    EXPECT_EQ(brain.stats.xp, 10);
    EXPECT_EQ(brain.stats.level(), 2);
    EXPECT_EQ(brain.mood(kNow), Mood::celebrating);
    EXPECT_EQ(brain.nextChange(kNow), after(3.0));
    EXPECT_FALSE(brain.handle(MascotSignal::petted(), after(1)));
}

TEST(BrainCounters, CountersStopAtTheTopOfTheRange) {
    MascotBrain brain(MascotStats{.filesKivroed = kMax - 1, .pets = kMax, .xp = kMax - 1});
    brain.handle(MascotSignal::filesDropped(kMax), kNow);
    EXPECT_EQ(brain.stats.filesKivroed, kMax);
    EXPECT_EQ(brain.stats.xp, kMax);
    brain.handle(MascotSignal::petted(), kNow);
    EXPECT_EQ(brain.stats.pets, kMax);
    EXPECT_EQ(brain.stats.xp, kMax);
    EXPECT_GT(brain.stats.level(), 1);
}

// ---- sticky state and the mood order ----

TEST(BrainState, UntrustedNumbersInStateSignals) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    MascotBrain brain;
    brain.handle(MascotSignal::userIdle(-5), kNow);
    EXPECT_EQ(brain.idleSeconds, 0);
    brain.handle(MascotSignal::userIdle(nan), kNow);
    EXPECT_EQ(brain.idleSeconds, 0);
    brain.handle(MascotSignal::cpuLoad(nan), kNow);
    EXPECT_FALSE(brain.cpuHot);
    brain.handle(MascotSignal::battery(nan, false), kNow);
    EXPECT_FALSE(brain.batteryLow);
    EXPECT_EQ(brain.mood(kNow), Mood::idle);
}

TEST(BrainState, ThresholdsAndTheirBounds) {
    MascotBrain brain;
    brain.handle(MascotSignal::userIdle(600), kNow);
    EXPECT_EQ(brain.mood(kNow), Mood::sleeping);
    brain.handle(MascotSignal::userIdle(599.9), kNow);
    EXPECT_EQ(brain.mood(kNow), Mood::idle);

    brain.handle(MascotSignal::cpuLoad(0.85), kNow);
    EXPECT_TRUE(brain.cpuHot);
    brain.handle(MascotSignal::cpuLoad(0.8499), kNow);
    EXPECT_FALSE(brain.cpuHot);

    brain.handle(MascotSignal::battery(0.10, false), kNow);
    EXPECT_TRUE(brain.batteryLow);
    EXPECT_EQ(brain.mood(kNow), Mood::sleepy);
    brain.handle(MascotSignal::battery(0.10, true), kNow);
    EXPECT_FALSE(brain.batteryLow);
    brain.handle(MascotSignal::battery(0.15, false), kNow);
    EXPECT_FALSE(brain.batteryLow);
}

TEST(BrainState, BusyAndDictatingResetIdleTime) {
    MascotBrain brain;
    brain.handle(MascotSignal::userIdle(900), kNow);
    brain.handle(MascotSignal::assistantBusy(false), kNow);
    EXPECT_EQ(brain.idleSeconds, 900);
    brain.handle(MascotSignal::assistantBusy(true), kNow);
    EXPECT_EQ(brain.idleSeconds, 0);
    brain.handle(MascotSignal::userIdle(900), kNow);
    brain.handle(MascotSignal::dictating(false), kNow);
    EXPECT_EQ(brain.idleSeconds, 900);
    brain.handle(MascotSignal::dictating(true), kNow);
    EXPECT_EQ(brain.idleSeconds, 0);
}

struct MoodCase {
    const char* name;
    void (*setUp)(MascotBrain&);
    Mood mood;
};

void PrintTo(const MoodCase& c, std::ostream* os) {
    *os << c.name;
}

class BrainMood : public ::testing::TestWithParam<MoodCase> {};

TEST_P(BrainMood, FirstRuleThatHoldsWins) {
    MascotBrain brain;
    GetParam().setUp(brain);
    EXPECT_EQ(brain.mood(kNow), GetParam().mood);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BrainMood,
    ::testing::Values(
        MoodCase{"fresh", [](MascotBrain&) {}, Mood::idle},
        MoodCase{"reaction_over_dictation",
                 [](MascotBrain& b) {
                     b.dictating = true;
                     b.handle(MascotSignal::alert(), kNow);
                 },
                 Mood::alert},
        MoodCase{"dictation_over_busy",
                 [](MascotBrain& b) {
                     b.handle(MascotSignal::assistantBusy(true), kNow);
                     b.handle(MascotSignal::dictating(true), kNow);
                 },
                 Mood::listening},
        MoodCase{"busy_over_coding",
                 [](MascotBrain& b) {
                     b.handle(MascotSignal::agentActivity(AgentActivity::coding), kNow);
                     b.handle(MascotSignal::assistantBusy(true), kNow);
                 },
                 Mood::thinking},
        MoodCase{"coding_over_sleep",
                 [](MascotBrain& b) {
                     b.handle(MascotSignal::agentActivity(AgentActivity::coding), kNow);
                     b.handle(MascotSignal::userIdle(900), kNow);
                 },
                 Mood::working},
        MoodCase{"agent_thinking",
                 [](MascotBrain& b) { b.handle(MascotSignal::agentActivity(AgentActivity::thinking), kNow); },
                 Mood::thinking},
        MoodCase{"sleep_over_music",
                 [](MascotBrain& b) {
                     b.handle(MascotSignal::musicPlaying(true), kNow);
                     b.handle(MascotSignal::userIdle(600), kNow);
                 },
                 Mood::sleeping},
        MoodCase{"music_over_hot_cpu",
                 [](MascotBrain& b) {
                     b.handle(MascotSignal::cpuLoad(0.9), kNow);
                     b.handle(MascotSignal::musicPlaying(true), kNow);
                 },
                 Mood::dancing},
        MoodCase{"quiet_music_hot_cpu",
                 [](MascotBrain& b) {
                     b.quiet = true;
                     b.handle(MascotSignal::cpuLoad(0.9), kNow);
                     b.handle(MascotSignal::musicPlaying(true), kNow);
                 },
                 Mood::sweaty},
        MoodCase{"quiet_music_alone",
                 [](MascotBrain& b) {
                     b.quiet = true;
                     b.handle(MascotSignal::musicPlaying(true), kNow);
                 },
                 Mood::idle},
        MoodCase{"quiet_music_pointer_near",
                 [](MascotBrain& b) {
                     b.quiet = true;
                     b.handle(MascotSignal::musicPlaying(true), kNow);
                     b.handle(MascotSignal::cursorNear(true), kNow);
                 },
                 Mood::curious},
        MoodCase{"hot_cpu_over_low_battery",
                 [](MascotBrain& b) {
                     b.handle(MascotSignal::battery(0.05, false), kNow);
                     b.handle(MascotSignal::cpuLoad(0.95), kNow);
                 },
                 Mood::sweaty},
        MoodCase{"low_battery_over_pointer",
                 [](MascotBrain& b) {
                     b.handle(MascotSignal::cursorNear(true), kNow);
                     b.handle(MascotSignal::battery(0.05, false), kNow);
                 },
                 Mood::sleepy},
        MoodCase{"stale_reaction",
                 [](MascotBrain& b) { b.handle(MascotSignal::petted(), kNow - std::chrono::seconds(2)); },
                 Mood::idle}));

// ---- milestones ----

struct MilestoneCase {
    std::int64_t from;
    std::int64_t to;
    std::optional<std::int64_t> milestone;
};

void PrintTo(const MilestoneCase& c, std::ostream* os) {
    *os << c.from << "_to_" << c.to;
}

class BrainMilestone : public ::testing::TestWithParam<MilestoneCase> {};

TEST_P(BrainMilestone, LargestMilestonePassed) {
    EXPECT_EQ(MascotBrain::milestone(GetParam().from, GetParam().to), GetParam().milestone);
}

INSTANTIATE_TEST_SUITE_P(Table, BrainMilestone,
                         ::testing::Values(MilestoneCase{9, 10, 10}, MilestoneCase{10, 49, std::nullopt},
                                           MilestoneCase{0, 20000, 10000}, MilestoneCase{5, 60, 50},
                                           MilestoneCase{30, 60, 50}, MilestoneCase{40, 300, 250},
                                           MilestoneCase{10, 10, std::nullopt},
                                           MilestoneCase{60, 30, std::nullopt},
                                           MilestoneCase{9999, 10000, 10000},
                                           MilestoneCase{10000, kMax, std::nullopt}));
