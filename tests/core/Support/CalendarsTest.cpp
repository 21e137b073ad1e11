#include "KivroCore/Support/Calendars.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kivro;

namespace {
TimePoint at(const char* iso) {
    return dates::parseIso8601(iso).value();
}
} // namespace

TEST(Calendars, DayOfAMomentDependsOnTheZone) {
    auto t = at("2026-12-31T23:30:00Z");
    EXPECT_EQ(calendars::yearMonthDay(*calendars::make("UTC", "en_US_POSIX"), t),
              (calendars::YearMonthDay{2026, 12, 31}));
    EXPECT_EQ(calendars::yearMonthDay(*calendars::make("Asia/Tokyo", "en_US_POSIX"), t),
              (calendars::YearMonthDay{2027, 1, 1}));
    // The tests run with TZ=UTC: an empty zone is the process's zone.
    EXPECT_EQ(calendars::yearMonthDay(*calendars::make({}, "en_US_POSIX"), t),
              (calendars::YearMonthDay{2026, 12, 31}));
}

TEST(Calendars, PreviousDayStartFollowsDaylightSaving) {
    auto berlin = calendars::make("Europe/Berlin", "en_US_POSIX");
    // The day before 30 March 2026 is 23 hours long: it starts at 00:00 CET.
    EXPECT_EQ(calendars::startOfPreviousDay(*berlin, at("2026-03-30T00:30:00+02:00")),
              at("2026-03-29T00:00:00+01:00"));
    // The day before 26 October 2026 is 25 hours long: it starts at 00:00 CEST.
    EXPECT_EQ(calendars::startOfPreviousDay(*berlin, at("2026-10-26T23:00:00+01:00")),
              at("2026-10-25T00:00:00+02:00"));
    EXPECT_EQ(
        calendars::startOfPreviousDay(*calendars::make("UTC", "en_US_POSIX"), at("2028-03-01T08:00:00Z")),
        at("2028-02-29T00:00:00Z"));
}

TEST(Calendars, UnusableMomentsGiveNothing) {
    auto utc = calendars::make("UTC", "en_US_POSIX");
    for (double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        EXPECT_EQ(calendars::yearMonthDay(*utc, dates::fromUnixSeconds(bad)), calendars::YearMonthDay{});
        EXPECT_FALSE(calendars::startOfPreviousDay(*utc, dates::fromUnixSeconds(bad)));
    }
}

TEST(Calendars, UnknownZoneStillGivesACalendar) {
    auto calendar = calendars::make("Nowhere/Atlantis", "en_US_POSIX");
    ASSERT_TRUE(calendar);
    EXPECT_EQ(calendars::yearMonthDay(*calendar, at("2026-06-15T12:00:00Z")),
              (calendars::YearMonthDay{2026, 6, 15}));
}
