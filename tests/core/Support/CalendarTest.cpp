#include "KivroCore/Support/Calendar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

using namespace kivro;

namespace {
TimePoint at(const char* iso) {
    return dates::parseIso8601(iso).value();
}
} // namespace

TEST(Calendar, BuildsOnlyRealDatesAndSkipsForwardOverAClockChange) {
    Calendar paris("Europe/Paris");
    EXPECT_FALSE(paris.date(2026, 13, 1));
    EXPECT_FALSE(paris.date(2026, 2, 30));
    EXPECT_FALSE(paris.date(2026, 3, 10, 24));
    // 02:30 does not exist on 29 March 2026 in Paris; the next existing time is 03:00.
    EXPECT_EQ(paris.date(2026, 3, 29, 2, 30), paris.date(2026, 3, 29, 3, 0));
    auto t = *paris.date(2026, 3, 10, 14, 5, 9);
    auto c = paris.components(t);
    EXPECT_EQ(c.year, 2026);
    EXPECT_EQ(c.month, 3);
    EXPECT_EQ(c.day, 10);
    EXPECT_EQ(c.hour, 14);
    EXPECT_EQ(c.minute, 5);
    EXPECT_EQ(c.second, 9);
    EXPECT_EQ(c.weekday, 3); // Tuesday
}

TEST(Calendar, DayArithmeticKeepsTheWallClock) {
    Calendar paris("Europe/Paris");
    auto before = *paris.date(2026, 3, 28, 12);
    auto after = *paris.addingDays(before, 1);
    EXPECT_DOUBLE_EQ((after - before).count(), 23 * 3600.0);
    EXPECT_EQ(paris.startOfDay(after), paris.date(2026, 3, 29));
    EXPECT_TRUE(paris.isSameDay(after, *paris.date(2026, 3, 29, 23, 59)));
    EXPECT_FALSE(paris.isSameDay(after, *paris.date(2026, 3, 30)));
}

TEST(Calendar, FormatsAndParsesInItsZone) {
    Calendar tokyo("Asia/Tokyo");
    auto t = dates::fromUnixSeconds(1797402005.0); // 2026-12-16 06:20:05 UTC
    EXPECT_EQ(tokyo.format(t, "EEEE d MMMM yyyy h:mm a"), "Wednesday 16 December 2026 3:20 PM");
    EXPECT_EQ(tokyo.parse("2026-12-16 15:20:05", "yyyy-MM-dd HH:mm:ss"), t);
    EXPECT_FALSE(tokyo.parse("2026-12-16 15:20", "yyyy-MM-dd HH:mm:ss"));
    EXPECT_FALSE(tokyo.parse("2026-12-16 15:20:05 extra", "yyyy-MM-dd HH:mm:ss"));
    EXPECT_FALSE(tokyo.parse("2026-02-30", "yyyy-MM-dd"));
    EXPECT_EQ(Calendar("UTC").timeZoneId(), "UTC");
}

TEST(Calendar, DayOfAMomentDependsOnTheZone) {
    auto t = at("2026-12-31T23:30:00Z");
    auto day = [](const Calendar& calendar, TimePoint t) {
        auto c = calendar.components(t);
        return std::tuple(c.year, c.month, c.day);
    };
    EXPECT_EQ(day(Calendar("UTC"), t), std::tuple(2026, 12, 31));
    EXPECT_EQ(day(Calendar("Asia/Tokyo"), t), std::tuple(2027, 1, 1));
    // The tests run with TZ=UTC: an empty zone is the process's zone.
    EXPECT_EQ(day(Calendar(), t), std::tuple(2026, 12, 31));
    // An unknown zone still gives a working calendar.
    EXPECT_EQ(day(Calendar("Nowhere/Atlantis"), at("2026-06-15T12:00:00Z")), std::tuple(2026, 6, 15));
}

TEST(Calendar, PreviousDayStartFollowsClockChangesAndMonthEnds) {
    Calendar berlin("Europe/Berlin");
    auto previousDayStart = [](const Calendar& calendar, TimePoint t) {
        return calendar.addingDays(calendar.startOfDay(t), -1);
    };
    // The day before 30 March 2026 is 23 hours long: it starts at 00:00 CET.
    EXPECT_EQ(previousDayStart(berlin, at("2026-03-30T00:30:00+02:00")), at("2026-03-29T00:00:00+01:00"));
    // The day before 26 October 2026 is 25 hours long: it starts at 00:00 CEST.
    EXPECT_EQ(previousDayStart(berlin, at("2026-10-26T23:00:00+01:00")), at("2026-10-25T00:00:00+02:00"));
    EXPECT_EQ(previousDayStart(Calendar("UTC"), at("2028-03-01T08:00:00Z")), at("2028-02-29T00:00:00Z"));
}

TEST(Calendar, UnplaceableMomentsGiveZeroComponentsAndNoArithmetic) {
    Calendar utc("UTC");
    for (double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        auto t = dates::fromUnixSeconds(bad);
        EXPECT_EQ(utc.components(t), Calendar::Components{}) << bad;
        EXPECT_FALSE(utc.addingDays(t, -1)) << bad;
        EXPECT_FALSE(utc.addingDays(utc.startOfDay(t), -1)) << bad;
    }
}
