#include "KivroCore/Support/DueDate.h"

#include <gtest/gtest.h>

using namespace kivro;

namespace {
// "2026-01-09", a Friday, kept as its midnight UTC the way a date without a time is stored.
const TimePoint kFriday = dates::fromUnixSeconds(1767916800);
} // namespace

TEST(DueDate, ACalendarDateIsTheSameDayInEveryZone) {
    struct Case {
        const char* zone;
        int month, day, hour, minute; // the user's wall clock in January 2026
        int daysAway;
        const char* text;
    };
    const Case cases[] = {
        {"America/Los_Angeles", 1, 7, 10, 0, 2, "in 2 days"}, // Wednesday; UTC is Wednesday too
        {"America/Los_Angeles", 1, 8, 17, 0, 1, "tomorrow"},  // Thursday; UTC is already Friday
        {"America/Los_Angeles", 1, 9, 23, 30, 0, "today"},    // Friday night; UTC is Saturday
        {"Pacific/Auckland", 1, 8, 22, 0, 1, "tomorrow"},     // Thursday; UTC is Thursday morning
        {"Pacific/Auckland", 1, 9, 8, 0, 0, "today"},         // Friday; UTC is still Thursday
        {"Pacific/Auckland", 1, 10, 9, 0, -1, "yesterday"},   // Saturday; UTC is still Friday
        {"Europe/Berlin", 1, 2, 12, 0, 7, "next week"},       {"UTC", 1, 7, 10, 0, 2, "in 2 days"},
    };
    for (const Case& c : cases) {
        const Calendar calendar(c.zone);
        const TimePoint now = *calendar.date(2026, c.month, c.day, c.hour, c.minute);
        EXPECT_TRUE(dueDate::isCalendarDate(kFriday));
        EXPECT_EQ(dueDate::daysAway(kFriday, now, calendar), c.daysAway) << c.zone << " " << c.day;
        EXPECT_EQ(dueDate::relativeNamed(kFriday, now, calendar, "en_US"), c.text) << c.zone << " " << c.day;
        EXPECT_EQ(dueDate::start(kFriday, calendar), *calendar.date(2026, 1, 9)) << c.zone;
    }
}

TEST(DueDate, AMomentStaysTheMomentItIs) {
    const Calendar losAngeles("America/Los_Angeles");
    const TimePoint fivePm = dates::fromUnixSeconds(1767916800 + 17 * 3600);
    const TimePoint now = dates::fromUnixSeconds(1767916800 + 12 * 3600);
    EXPECT_FALSE(dueDate::isCalendarDate(fivePm));
    EXPECT_FALSE(dueDate::isCalendarDate(kFriday + std::chrono::duration<double>(0.5)));
    EXPECT_EQ(dueDate::start(fivePm, losAngeles), fivePm);
    EXPECT_EQ(dueDate::relativeNamed(fivePm, now, losAngeles, "en_US"), "in 5 hours");
    EXPECT_EQ(dueDate::iso(fivePm), "2026-01-09T17:00:00Z");
    EXPECT_EQ(dueDate::iso(kFriday), "2026-01-09") << "handed on as the date it was given as";
}
