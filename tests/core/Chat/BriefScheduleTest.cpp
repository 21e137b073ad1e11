#include "KivroCore/Chat/BriefSchedule.h"
#include "KivroCore/Chat/BriefKind.h"
#include "KivroCore/Chat/NudgePolicy.h"

#include <gtest/gtest.h>

using namespace kivro;
using Json = nlohmann::json;

namespace {

const Calendar london("Europe/London");

TimePoint at(int d, int h, int mi = 0) {
    return *london.date(2026, 9, d, h, mi);
}

} // namespace

TEST(BriefKind, RawValuesAndTitles) {
    EXPECT_EQ(toString(BriefKind::morning), "morning");
    EXPECT_EQ(title(BriefKind::evening), "Evening wrap");
    EXPECT_EQ(title(BriefKind::morning), "Morning brief");
    EXPECT_EQ(kAllBriefKinds[0], BriefKind::morning);
}

TEST(BriefSchedule, DueForFourHoursFromItsMinuteOncePerDay) {
    struct Case {
        int minute;
        std::optional<TimePoint> lastRun;
        TimePoint now;
        bool due;
    };
    const Case cases[] = {
        {480, std::nullopt, at(16, 7, 59), false},
        {480, std::nullopt, at(16, 8, 0), true},
        {480, std::nullopt, at(16, 11, 59), true},
        {480, std::nullopt, at(16, 12, 0), false},
        {480, at(16, 8, 5), at(16, 9, 0), false},
        {480, at(16, 8, 5), at(17, 8, 0), true},
        // The minute moved from 08:30 to 16:30 after yesterday's run.
        {990, at(15, 8, 30), at(16, 16, 29), false},
        {990, at(15, 8, 30), at(16, 16, 30), true},
        {990, at(15, 8, 30), at(16, 20, 29), true},
        {990, at(15, 8, 30), at(16, 20, 30), false},
        {-1, std::nullopt, at(16, 8, 0), false},
        {1440, std::nullopt, at(16, 8, 0), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BriefSchedule::isDue(c.minute, c.lastRun, c.now, london), c.due)
            << c.minute << " at " << london.format(c.now, "d HH:mm");
}

TEST(NudgePolicy, ActiveHoursQuietAndFocus) {
    NudgePolicy policy;
    EXPECT_TRUE(policy.canNudge("a", at(16, 20, 59), false, false, london));
    EXPECT_FALSE(policy.canNudge("a", at(16, 21, 0), false, false, london));
    EXPECT_FALSE(policy.canNudge("a", at(16, 7, 59), false, false, london));
    EXPECT_FALSE(policy.canNudge("a", at(16, 12), true, false, london));
    EXPECT_FALSE(policy.canNudge("a", at(16, 12), false, true, london));
}

TEST(NudgePolicy, ThreeADayNeverTwiceResetAtMidnight) {
    NudgePolicy policy;
    policy.activeHoursLower = 0;
    policy.activeHoursUpper = 24;
    for (const char* id : {"a", "b", "c"}) {
        ASSERT_TRUE(policy.canNudge(id, at(16, 10), false, false, london));
        policy.record(id, at(16, 10), london);
    }
    EXPECT_EQ(policy.day, "2026-9-16");
    EXPECT_EQ(policy.count, 3);
    EXPECT_FALSE(policy.canNudge("d", at(16, 23, 59), false, false, london));
    // The policy's day turns at midnight, not at the memory day's 05:00.
    EXPECT_TRUE(policy.canNudge("d", at(17, 0, 0), false, false, london));

    NudgePolicy fresh;
    fresh.record("meeting-1", at(16, 9), london);
    EXPECT_FALSE(fresh.canNudge("meeting-1", at(16, 20), false, false, london));
    EXPECT_TRUE(fresh.canNudge("meeting-2", at(16, 20), false, false, london));
    EXPECT_TRUE(fresh.canNudge("meeting-1", at(17, 9), false, false, london));
    fresh.record("meeting-1", at(17, 9), london);
    EXPECT_EQ(fresh.count, 1);
    EXPECT_EQ(fresh.sent, std::set<std::string>{"meeting-1"});
}

TEST(NudgePolicy, JsonNeedsEveryMember) {
    NudgePolicy policy;
    policy.record("x", at(16, 9), london);
    Json json = policy.toJson();
    EXPECT_EQ(json["activeHours"], Json::array({8, 21}));
    EXPECT_EQ(NudgePolicy::fromJson(json), policy);
    for (const char* key : {"sent", "maxPerDay", "activeHours", "day", "count"}) {
        Json missing = json;
        missing.erase(key);
        EXPECT_THROW(NudgePolicy::fromJson(missing), NudgePolicyDecodeError) << key;
    }
    for (Json bad : {Json{{"activeHours", {21, 8}}}, Json{{"count", "1"}}, Json{{"sent", {1}}},
                     Json{{"activeHours", {8}}}}) {
        Json mixed = json;
        mixed.update(bad);
        EXPECT_THROW(NudgePolicy::fromJson(mixed), NudgePolicyDecodeError) << bad;
    }
}
