#include "KivroCore/Mascot/Hat.h"

#include "KivroCore/Support/Calendar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>

using namespace kivro;

namespace {

TimePoint at(const char* iso) {
    return dates::parseIso8601(iso).value();
}

// Noon UTC of a day in 2026, or of the given year.
TimePoint day(int month, int dayOfMonth, int year = 2026) {
    char iso[32];
    std::snprintf(iso, sizeof iso, "%04d-%02d-%02dT12:00:00Z", year, month, dayOfMonth);
    return at(iso);
}

class HatTest : public ::testing::Test {
protected:
    Calendar utc{"UTC"};
};

} // namespace

TEST(Hat, TableInOrder) {
    const char* ids[] = {"none", "party", "bow",    "beanie",  "headphones", "sunglasses",
                         "halo", "crown", "flower", "pumpkin", "diya",       "santa"};
    ASSERT_EQ(allHats().size(), std::size(ids));
    for (std::size_t i = 0; i < allHats().size(); ++i) {
        EXPECT_EQ(toString(allHats()[i]), ids[i]);
        EXPECT_EQ(hatFromString(ids[i]), allHats()[i]);
        EXPECT_EQ(isSeasonal(allHats()[i]), i >= 8) << ids[i];
    }
    EXPECT_EQ(title(Hat::none), "No hat");
    EXPECT_EQ(requirement(Hat::none), "");
    EXPECT_EQ(title(Hat::party), "Party hat");
    EXPECT_EQ(requirement(Hat::halo), "Watch 10 AI agent tasks finish");
    EXPECT_EQ(title(Hat::flower), "Spring flower");
    EXPECT_EQ(requirement(Hat::diya), "Diwali season (mid-October to November)");
    EXPECT_EQ(title(Hat::santa), "Santa hat");
    EXPECT_FALSE(hatFromString("Santa"));
    EXPECT_FALSE(hatFromString(""));
}

// ---- season windows ----

struct SeasonCase {
    Hat hat;
    int month;
    int day;
    bool unlocked;
};

void PrintTo(const SeasonCase& c, std::ostream* os) {
    *os << toString(c.hat) << '_' << c.month << '_' << c.day;
}

class HatSeason : public HatTest, public ::testing::WithParamInterface<SeasonCase> {};

TEST_P(HatSeason, WindowsIncludeBothEndDays) {
    const SeasonCase& c = GetParam();
    EXPECT_EQ(isUnlocked(c.hat, MascotStats(), day(c.month, c.day), utc), c.unlocked);
}

INSTANTIATE_TEST_SUITE_P(
    Table, HatSeason,
    ::testing::Values(SeasonCase{Hat::flower, 2, 28, false}, SeasonCase{Hat::flower, 3, 1, true},
                      SeasonCase{Hat::flower, 5, 31, true}, SeasonCase{Hat::flower, 6, 1, false},
                      SeasonCase{Hat::pumpkin, 9, 30, false}, SeasonCase{Hat::pumpkin, 10, 1, true},
                      SeasonCase{Hat::pumpkin, 10, 31, true}, SeasonCase{Hat::pumpkin, 11, 2, true},
                      SeasonCase{Hat::pumpkin, 11, 3, false}, SeasonCase{Hat::diya, 10, 14, false},
                      SeasonCase{Hat::diya, 10, 15, true}, SeasonCase{Hat::diya, 11, 20, true},
                      SeasonCase{Hat::diya, 11, 21, false}, SeasonCase{Hat::santa, 11, 30, false},
                      SeasonCase{Hat::santa, 12, 1, true}, SeasonCase{Hat::santa, 12, 31, true},
                      SeasonCase{Hat::santa, 1, 1, true}, SeasonCase{Hat::santa, 1, 6, true},
                      SeasonCase{Hat::santa, 1, 7, false}, SeasonCase{Hat::none, 7, 10, true}));

TEST_F(HatTest, SeasonFollowsTheCalendarsTimeZone) {
    // 23:30 UTC on 30 November is already 1 December in Berlin.
    auto t = at("2026-11-30T23:30:00Z");
    EXPECT_FALSE(isUnlocked(Hat::santa, MascotStats(), t, utc));
    EXPECT_TRUE(isUnlocked(Hat::santa, MascotStats(), t, Calendar("Europe/Berlin")));
}

TEST_F(HatTest, SantaWrapsOverTheNewYearInALeapYear) {
    for (TimePoint t : {day(12, 31, 2027), day(1, 1, 2028), day(1, 6, 2028)})
        EXPECT_TRUE(isUnlocked(Hat::santa, MascotStats(), t, utc));
    EXPECT_FALSE(isUnlocked(Hat::santa, MascotStats(), day(2, 29, 2028), utc));
}

// ---- stat hats ----

TEST_F(HatTest, StatHatsFollowTheirStat) {
    const TimePoint july = day(7, 10);
    MascotStats stats;
    stats.xp = 9;
    EXPECT_FALSE(isUnlocked(Hat::party, stats, july, utc));
    stats.xp = 10;
    EXPECT_TRUE(isUnlocked(Hat::party, stats, july, utc));
    EXPECT_FALSE(isUnlocked(Hat::crown, stats, july, utc));
    stats.xp = 1210;
    EXPECT_TRUE(isUnlocked(Hat::crown, stats, july, utc));

    stats.pets = 24;
    EXPECT_FALSE(isUnlocked(Hat::bow, stats, july, utc));
    stats.pets = 25;
    EXPECT_TRUE(isUnlocked(Hat::bow, stats, july, utc));
    stats.songs = 10;
    EXPECT_TRUE(isUnlocked(Hat::headphones, stats, july, utc));
    stats.agentTasks = 9;
    EXPECT_FALSE(isUnlocked(Hat::halo, stats, july, utc));
    stats.agentTasks = 10;
    EXPECT_TRUE(isUnlocked(Hat::halo, stats, july, utc));
}

TEST_F(HatTest, StreakHatsLookAtTheLongestStreak) {
    MascotStats stats;
    stats.streak = 1;
    stats.longestStreak = 3;
    EXPECT_TRUE(isUnlocked(Hat::beanie, stats, day(7, 10), utc));
    EXPECT_FALSE(isUnlocked(Hat::sunglasses, stats, day(7, 10), utc));
    stats.longestStreak = 7;
    EXPECT_TRUE(isUnlocked(Hat::sunglasses, stats, day(7, 10), utc));
    stats.streak = 7;
    stats.longestStreak = 2;
    EXPECT_FALSE(isUnlocked(Hat::beanie, stats, day(7, 10), utc));
}

TEST_F(HatTest, NoHatIsAlwaysUnlocked) {
    MascotStats stats;
    stats.xp = -100;
    EXPECT_TRUE(isUnlocked(Hat::none, stats, dates::fromUnixSeconds(std::nan("")), utc));
}
