#include "KivroCore/Mascot/TukSchedule.h"

#include <gtest/gtest.h>

#include <vector>

using namespace kivro;
using Kind = TukSchedule::Kind;

namespace {
struct ChoiceCase {
    const char* name;
    TukSchedule::Inputs inputs;
    Kind kind;
    double interval;
};

std::vector<double> entries(const TukSchedule& schedule, double start, int count, bool low = false) {
    std::vector<double> out{start};
    while (static_cast<int>(out.size()) < count) {
        auto next = schedule.next(start, out.back(), low);
        if (!next)
            break;
        out.push_back(*next);
    }
    return out;
}
} // namespace

TEST(TukScheduleTest, ChoosesByMoodAndFlags) {
    const std::vector<ChoiceCase> cases = {
        {"fixed time, dancing", {.mood = Mood::dancing, .fixedTime = true}, Kind::still, 0},
        {"idle", {.mood = Mood::idle}, Kind::blinks, 0},
        {"sleepy", {.mood = Mood::sleepy}, Kind::blinks, 0},
        {"sleeping", {.mood = Mood::sleeping}, Kind::still, 0},
        {"happy", {.mood = Mood::happy}, Kind::frames, 1.0 / 15},
        {"frozen idle", {.mood = Mood::idle, .frozen = true}, Kind::still, 0},
        {"frozen dancing", {.mood = Mood::dancing, .frozen = true}, Kind::frames, 1.0 / 15},
        {"reduce motion idle", {.mood = Mood::idle, .reduceMotion = true}, Kind::still, 0},
        {"reduce motion, anticipating idle",
         {.mood = Mood::idle, .anticipating = true, .reduceMotion = true},
         Kind::frames,
         1.0 / 15},
        {"tracking sleepy", {.mood = Mood::sleepy, .tracking = true}, Kind::frames, 1.0 / 15},
        {"tracking sleeping", {.mood = Mood::sleeping, .tracking = true}, Kind::still, 0},
        {"lively idle", {.mood = Mood::idle, .lively = true}, Kind::frames, 0.1},
        {"lively alert", {.mood = Mood::alert, .lively = true}, Kind::frames, 1.0 / 30},
        {"lively anticipating idle",
         {.mood = Mood::idle, .anticipating = true, .lively = true},
         Kind::frames,
         1.0 / 30},
        // A hot machine's pet keeps the calm pace rather than adding to the load.
        {"sweaty", {.mood = Mood::sweaty}, Kind::blinks, 0},
        {"lively sweaty", {.mood = Mood::sweaty, .lively = true}, Kind::frames, 0.1},
        {"frozen sweaty", {.mood = Mood::sweaty, .frozen = true}, Kind::still, 0},
        {"tracking sweaty", {.mood = Mood::sweaty, .tracking = true}, Kind::frames, 1.0 / 15},
        {"anticipating sweaty", {.mood = Mood::sweaty, .anticipating = true}, Kind::frames, 1.0 / 15},
    };
    for (const auto& c : cases) {
        const TukSchedule s = TukSchedule::choose(c.inputs);
        EXPECT_EQ(s.kind, c.kind) << c.name;
        EXPECT_NEAR(s.interval, c.interval, 1e-12) << c.name;
    }
}

TEST(TukScheduleTest, BlinkEntriesFollowTheSharedBeat) {
    const TukSchedule blinks{Kind::blinks, 0};
    // 100 s is inside the period starting at 98.9 (23 × 4.3).
    const auto got = entries(blinks, 100.0, 6);
    const std::vector<double> want = {100.0, 103.2, 103.34, 107.5, 107.64, 111.8};
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i)
        EXPECT_NEAR(got[i], want[i], 1e-9) << i;
    // Two redraws in every 4.3 s period after the first.
    EXPECT_NEAR(*blinks.next(100.0, 103.25), 103.34, 1e-9);
}

TEST(TukScheduleTest, FrameEntriesAndTheOtherKinds) {
    const TukSchedule frames{Kind::frames, 0.25};
    const auto got = entries(frames, 10.0, 4);
    EXPECT_EQ(got, (std::vector<double>{10.0, 10.25, 10.5, 10.75}));
    EXPECT_EQ(entries(frames, 10.0, 3, true), (std::vector<double>{10.0, 11.0, 12.0}));
    EXPECT_FALSE(TukSchedule{}.next(10.0, 10.0).has_value());
    // Fifteen frames a second: fifteen entries after the start within one second.
    const TukSchedule tracking{Kind::frames, 1.0 / 15};
    EXPECT_NEAR(entries(tracking, 50.0, 16).back(), *tracking.next(50.0, 50.99), 1e-9);
}
