#include "KivroCore/Support/Calendar.h"

#include <gtest/gtest.h>

using namespace kivro;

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
