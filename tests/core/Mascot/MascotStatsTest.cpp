#include "KivroCore/Mascot/MascotStats.h"

#include "KivroCore/Support/Calendar.h"
#include "KivroCore/Support/Dates.h"

#include <gtest/gtest.h>

#include <limits>
#include <ostream>
#include <string>

using namespace kivro;

namespace {

TimePoint at(const char* iso) {
    return dates::parseIso8601(iso).value();
}

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();

} // namespace

// ---- levels ----

struct LevelCase {
    std::int64_t xp;
    std::int64_t level;
    int stage;
    double progress;
};

void PrintTo(const LevelCase& c, std::ostream* os) {
    *os << "xp" << c.xp;
}

class StatsLevel : public ::testing::TestWithParam<LevelCase> {};

TEST_P(StatsLevel, DerivesLevelStageAndProgressFromXp) {
    MascotStats stats;
    stats.xp = GetParam().xp;
    EXPECT_EQ(stats.level(), GetParam().level);
    EXPECT_EQ(stats.stage(), GetParam().stage);
    EXPECT_NEAR(stats.levelProgress(), GetParam().progress, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Table, StatsLevel,
                         ::testing::Values(LevelCase{0, 1, 0, 0.0}, LevelCase{9, 1, 0, 0.9},
                                           LevelCase{10, 2, 0, 0.0}, LevelCase{25, 2, 0, 0.5},
                                           LevelCase{39, 2, 0, 29.0 / 30.0}, LevelCase{40, 3, 0, 0.0},
                                           LevelCase{90, 4, 0, 0.0}, LevelCase{159, 4, 0, 69.0 / 70.0},
                                           LevelCase{160, 5, 1, 0.0}, LevelCase{1209, 11, 1, 209.0 / 210.0},
                                           LevelCase{1210, 12, 2, 0.0}));

TEST(StatsLevel, NegativeXpCountsAsZero) {
    MascotStats stats;
    stats.xp = -50;
    EXPECT_EQ(stats.level(), 1);
    EXPECT_EQ(stats.stage(), 0);
    EXPECT_EQ(stats.levelProgress(), 0.0);
    stats.xp = std::numeric_limits<std::int64_t>::min();
    EXPECT_EQ(stats.level(), 1);
}

TEST(StatsLevel, LargestXpStaysInRange) {
    MascotStats stats;
    stats.xp = kMax;
    EXPECT_GT(stats.level(), 900'000'000);
    EXPECT_EQ(stats.stage(), 2);
    EXPECT_GE(stats.levelProgress(), 0.0);
    EXPECT_LT(stats.levelProgress(), 1.0);
}

// ---- active days and streaks ----

class StatsStreak : public ::testing::Test {
protected:
    Calendar utc{"UTC"};
    Calendar berlin{"Europe/Berlin"};
    MascotStats stats;
};

TEST_F(StatsStreak, SameDayCountsOnce) {
    EXPECT_TRUE(stats.recordActiveDay(at("2026-05-04T08:00:00Z"), utc));
    EXPECT_FALSE(stats.recordActiveDay(at("2026-05-04T23:59:00Z"), utc));
    EXPECT_EQ(stats.streak, 1);
    EXPECT_EQ(stats.lastActiveDay, "2026-05-04");
}

TEST_F(StatsStreak, ConsecutiveDaysGrowAndAGapStartsOver) {
    const char* days[] = {"2026-05-04T09:00:00Z", "2026-05-05T22:00:00Z", "2026-05-06T00:01:00Z"};
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(stats.recordActiveDay(at(days[i]), utc));
        EXPECT_EQ(stats.streak, i + 1);
    }
    EXPECT_EQ(stats.longestStreak, 3);
    EXPECT_TRUE(stats.recordActiveDay(at("2026-05-09T12:00:00Z"), utc));
    EXPECT_EQ(stats.streak, 1);
    EXPECT_EQ(stats.longestStreak, 3);
}

TEST_F(StatsStreak, ClockSetBackStartsANewStreak) {
    stats.lastActiveDay = "2026-06-10";
    stats.streak = 4;
    stats.longestStreak = 4;
    EXPECT_TRUE(stats.recordActiveDay(at("2026-06-05T12:00:00Z"), utc));
    EXPECT_EQ(stats.streak, 1);
    EXPECT_EQ(stats.longestStreak, 4);
    EXPECT_EQ(stats.lastActiveDay, "2026-06-05");
}

TEST_F(StatsStreak, MonthYearAndLeapDayEndsContinueTheStreak) {
    stats.recordActiveDay(at("2027-12-31T12:00:00Z"), utc);
    stats.recordActiveDay(at("2028-01-01T12:00:00Z"), utc);
    EXPECT_EQ(stats.streak, 2);
    stats = MascotStats();
    stats.recordActiveDay(at("2028-02-28T12:00:00Z"), utc);
    stats.recordActiveDay(at("2028-02-29T12:00:00Z"), utc);
    stats.recordActiveDay(at("2028-03-01T12:00:00Z"), utc);
    EXPECT_EQ(stats.streak, 3);
}

TEST_F(StatsStreak, DaysFollowTheCalendarsTimeZone) {
    // 22:30 UTC on 29 March is already 30 March in Berlin (summer time, UTC+2).
    auto t = at("2026-03-29T22:30:00Z");
    EXPECT_EQ(MascotStats::dayString(t, utc), "2026-03-29");
    EXPECT_EQ(MascotStats::dayString(t, berlin), "2026-03-30");
}

TEST_F(StatsStreak, SpringForwardDayIsOneDayNotTwentyFourHours) {
    // 29 March 2026 has 23 hours in Berlin: 00:30 on the 30th is only 23.5 hours after 00:00
    // on the 29th, and 24 hours before it is still the 28th.
    stats.recordActiveDay(at("2026-03-29T12:00:00+02:00"), berlin);
    EXPECT_TRUE(stats.recordActiveDay(at("2026-03-30T00:30:00+02:00"), berlin));
    EXPECT_EQ(stats.streak, 2);
}

TEST_F(StatsStreak, FallBackDayIsOneDayNotTwentyFourHours) {
    // 25 October 2026 has 25 hours in Berlin: 23:30 that night is 24 hours after 00:30 CEST.
    stats.recordActiveDay(at("2026-10-24T23:59:00+02:00"), berlin);
    EXPECT_TRUE(stats.recordActiveDay(at("2026-10-25T23:59:00+01:00"), berlin));
    EXPECT_EQ(stats.streak, 2);
    EXPECT_TRUE(stats.recordActiveDay(at("2026-10-26T00:10:00+01:00"), berlin));
    EXPECT_EQ(stats.streak, 3);
    EXPECT_EQ(stats.lastActiveDay, "2026-10-26");
}

TEST_F(StatsStreak, LongestStreakNeverShrinksAndTheTopOfTheRangeHolds) {
    stats.lastActiveDay = "2026-05-03";
    stats.streak = kMax;
    stats.longestStreak = kMax;
    EXPECT_TRUE(stats.recordActiveDay(at("2026-05-04T12:00:00Z"), utc));
    EXPECT_EQ(stats.streak, kMax);
    EXPECT_EQ(stats.longestStreak, kMax);
}

TEST_F(StatsStreak, UnreadableDateGivesZeroComponents) {
    auto nan = dates::fromUnixSeconds(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(MascotStats::dayString(nan, utc), "0000-00-00");
    EXPECT_TRUE(stats.recordActiveDay(nan, utc));
    EXPECT_EQ(stats.streak, 1);
}

// ---- stored JSON ----

struct DecodeCase {
    const char* name;
    const char* json;
    bool decodes;
    std::int64_t xp; // expected xp when it decodes
};

void PrintTo(const DecodeCase& c, std::ostream* os) {
    *os << c.name;
}

class StatsDecode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(StatsDecode, ReadsOrFailsClearly) {
    auto stats = MascotStats::decode(GetParam().json);
    if (!GetParam().decodes) {
        ASSERT_FALSE(stats) << GetParam().json;
        EXPECT_FALSE(stats.error().empty());
        return;
    }
    ASSERT_TRUE(stats) << stats.error();
    EXPECT_EQ(stats->xp, GetParam().xp);
    MascotStats rest = *stats;
    rest.xp = 0;
    EXPECT_EQ(rest, MascotStats()) << "every other member keeps its default";
}

INSTANTIATE_TEST_SUITE_P(
    Table, StatsDecode,
    ::testing::Values(DecodeCase{"empty_object", "{}", true, 0},
                      DecodeCase{"xp_only", R"({"xp": 25})", true, 25},
                      DecodeCase{"null_member", R"({"xp": null, "lastActiveDay": null})", true, 0},
                      DecodeCase{"unknown_member", R"({"xp": 3, "mood": "happy"})", true, 3},
                      DecodeCase{"whole_float", R"({"xp": 25.0})", true, 25},
                      DecodeCase{"negative_counter", R"({"xp": -7})", true, 0},
                      DecodeCase{"largest_counter", R"({"xp": 9223372036854775807})", true, kMax},
                      DecodeCase{"xp_text", R"({"xp": "25"})", false, 0},
                      DecodeCase{"xp_bool", R"({"xp": true})", false, 0},
                      DecodeCase{"xp_fraction", R"({"xp": 25.5})", false, 0},
                      DecodeCase{"xp_past_int64", R"({"xp": 9223372036854775808})", false, 0},
                      DecodeCase{"xp_huge_float", R"({"xp": 1e300})", false, 0},
                      DecodeCase{"xp_overflowing_literal", R"({"xp": 1e400})", false, 0},
                      DecodeCase{"pets_array", R"({"pets": [1]})", false, 0},
                      DecodeCase{"collected_text", R"({"collected": "party"})", false, 0},
                      DecodeCase{"collected_number_element", R"({"collected": ["party", 3]})", false, 0},
                      DecodeCase{"day_number", R"({"lastActiveDay": 20260101})", false, 0},
                      DecodeCase{"hatched_text", R"({"hatched": "2026-01-01T00:00:00Z"})", false, 0},
                      DecodeCase{"top_level_array", "[]", false, 0},
                      DecodeCase{"top_level_number", "5", false, 0},
                      DecodeCase{"not_json", "xp=25", false, 0}, DecodeCase{"empty_bytes", "", false, 0},
                      DecodeCase{"truncated", R"({"xp": 2)", false, 0},
                      DecodeCase{"trailing_garbage", R"({"xp": 2} x)", false, 0}));

TEST(StatsDecode, FailureNamesTheMember) {
    auto stats = MascotStats::decode(R"({"pets": 3, "songs": "ten"})");
    ASSERT_FALSE(stats);
    EXPECT_NE(stats.error().find("\"songs\""), std::string::npos) << stats.error();
}

TEST(StatsDecode, NegativeCountersReadAsZeroKeepingTheRest) {
    auto stats = MascotStats::decode(R"({"pets": -4, "streak": -1, "longestStreak": 6, "burps": 2})");
    ASSERT_TRUE(stats) << stats.error();
    EXPECT_EQ(stats->pets, 0);
    EXPECT_EQ(stats->streak, 0);
    EXPECT_EQ(stats->longestStreak, 6);
    EXPECT_EQ(stats->burps, 2);
}

TEST(StatsJson, RoundTripsEveryMember) {
    MascotStats stats;
    stats.filesKivroed = 61;
    stats.burps = 2;
    stats.pets = 30;
    stats.xp = 1234;
    stats.songs = 11;
    stats.agentTasks = 12;
    stats.streak = 3;
    stats.longestStreak = 8;
    stats.lastActiveDay = "2026-12-16";
    stats.collected = {"party", "santa", "bow"};
    stats.hatched = dates::fromReferenceSeconds(787000000.25);
    auto back = MascotStats::decode(stats.encoded());
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, stats);
    EXPECT_EQ(back->collected, (std::vector<std::string>{"party", "santa", "bow"}));
}

TEST(StatsJson, WritesHatchedAsSecondsSince2001AndOptionalMembersOnlyWhenPresent) {
    MascotStats stats;
    auto json = stats.toJson();
    EXPECT_FALSE(json.contains("hatched"));
    EXPECT_FALSE(json.contains("lastActiveDay"));
    EXPECT_TRUE(json.at("collected").is_array());
    for (const char* key :
         {"filesKivroed", "burps", "pets", "xp", "songs", "agentTasks", "streak", "longestStreak"})
        EXPECT_TRUE(json.at(key).is_number_integer()) << key;

    stats.hatched = dates::fromUnixSeconds(978307200.0 + 86400.0);
    EXPECT_DOUBLE_EQ(stats.toJson().at("hatched").get<double>(), 86400.0);
    auto read = MascotStats::decode(R"({"hatched": 0})");
    ASSERT_TRUE(read);
    EXPECT_EQ(dates::iso8601(*read->hatched), "2001-01-01T00:00:00Z");
}
