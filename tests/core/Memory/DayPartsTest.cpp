#include "KivroCore/Memory/DayParts.h"

#include <gtest/gtest.h>

using namespace kivro;

namespace {
TimePoint local(const Calendar& calendar, int y, int mo, int d, int h, int mi = 0) {
    return *calendar.date(y, mo, d, h, mi);
}
} // namespace

struct DayKeyCase {
    const char* name;
    const char* zone;
    int hour;
    int minute;
    const char* key;
};

void PrintTo(const DayKeyCase& c, std::ostream* os) {
    *os << c.name;
}

class DayKey : public ::testing::TestWithParam<DayKeyCase> {};

TEST_P(DayKey, HoursBeforeFiveBelongToThePreviousDay) {
    Calendar calendar(GetParam().zone);
    EXPECT_EQ(DayParts::dayKey(local(calendar, 2026, 3, 10, GetParam().hour, GetParam().minute), calendar),
              GetParam().key);
}

INSTANTIATE_TEST_SUITE_P(
    Times, DayKey,
    ::testing::Values(DayKeyCase{"0459_is_yesterday", "Europe/Paris", 4, 59, "2026-03-09"},
                      DayKeyCase{"0500_is_today", "Europe/Paris", 5, 0, "2026-03-10"},
                      DayKeyCase{"2330_is_today", "Europe/Paris", 23, 30, "2026-03-10"},
                      DayKeyCase{"midnight_is_yesterday", "Asia/Tokyo", 0, 0, "2026-03-09"},
                      DayKeyCase{"0459_in_utc", "UTC", 4, 59, "2026-03-09"}));

TEST(DayKey, FirstOfTheMonthEarlyMorningIsTheLastDayBefore) {
    Calendar calendar("UTC");
    EXPECT_EQ(DayParts::dayKey(local(calendar, 2026, 1, 1, 3), calendar), "2025-12-31");
}

struct PartCase {
    int hour;
    int minute;
    const char* part;
};

void PrintTo(const PartCase& c, std::ostream* os) {
    *os << c.part << "_at_" << c.hour << "h" << c.minute;
}

class DayPart : public ::testing::TestWithParam<PartCase> {};

TEST_P(DayPart, FollowsTheHourOfTheLocalClock) {
    Calendar calendar("America/New_York");
    EXPECT_EQ(DayParts::part(local(calendar, 2026, 3, 10, GetParam().hour, GetParam().minute), calendar),
              GetParam().part);
}

INSTANTIATE_TEST_SUITE_P(Hours, DayPart,
                         ::testing::Values(PartCase{2, 0, "evening"}, PartCase{17, 0, "evening"},
                                           PartCase{16, 59, "afternoon"}, PartCase{5, 0, "morning"},
                                           PartCase{11, 59, "morning"}, PartCase{12, 0, "afternoon"}));

TEST(DayRange, RunsFromFiveToFiveAcrossClockChanges) {
    Calendar paris("Europe/Paris");
    auto ordinary = DayParts::range("2026-03-10", paris);
    ASSERT_TRUE(ordinary);
    EXPECT_EQ(ordinary->first, local(paris, 2026, 3, 10, 5));
    EXPECT_EQ(ordinary->second, local(paris, 2026, 3, 11, 5));
    // Summer time starts on 29 March 2026 in Paris: that logical day has 23 hours.
    auto spring = DayParts::range("2026-03-28", paris);
    ASSERT_TRUE(spring);
    EXPECT_DOUBLE_EQ((spring->second - spring->first).count(), 23 * 3600.0);
    // And ends on 25 October: 25 hours.
    auto autumn = DayParts::range("2026-10-24", paris);
    ASSERT_TRUE(autumn);
    EXPECT_DOUBLE_EQ((autumn->second - autumn->first).count(), 25 * 3600.0);
    // A time of the long day's extra hour still belongs to it.
    EXPECT_EQ(DayParts::dayKey(autumn->second - std::chrono::duration<double>(60), paris), "2026-10-24");
}

TEST(DayRange, RejectsKeysThatNameNoDay) {
    Calendar calendar("UTC");
    for (const char* key : {"2026-03", "2026-ab-10", "2026-13-01", "2026-02-30", "", "2026-03-10-01"})
        EXPECT_FALSE(DayParts::range(key, calendar)) << key;
    EXPECT_TRUE(DayParts::range("2026--03-10", calendar)); // empty pieces are dropped
}
