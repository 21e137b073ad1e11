#include "KivroCore/Support/Calendar.h"

#include <gtest/gtest.h>
#include <unicode/gregocal.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <cmath>
#include <random>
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

// Wall-clock fields are worked out from the zone's offset, and numbers and English names written
// without an ICU formatter; they must still match ICU's own calendar and every pattern read exactly
// as ICU writes it, across clock changes, odd offsets, midnight, noon and the range's edges.
TEST(Calendar, PlacesAndFormatsExactlyAsICUDoes) {
    const char* patterns[] = {"h:mm a",
                              "EEE",
                              "EEE d MMM",
                              "d MMM yyyy",
                              "yyyy-MM-dd",
                              "EEEE d MMMM yyyy",
                              "hh:mm:ss a",
                              "H:m:s",
                              "HH:mm",
                              "E EE M MM d dd",
                              "yyyy-MM-dd'T'HH:mm:ssXXX",
                              "y",
                              "yy",
                              "MMMMM",
                              "EEEEE",
                              "aa",
                              "d MMM yyyy \u00B7 HH:mm"};
    const char* zones[] = {"UTC",
                           "Europe/Paris",
                           "America/New_York",
                           "Asia/Kolkata",
                           "Australia/Lord_Howe",
                           "Pacific/Chatham",
                           "America/St_Johns"};
    std::vector<double> seconds{-2208988800.0,  // 1900-01-01 00:00 UTC
                                -2208988800.5,  // just before: ICU's own path
                                253402300799.0, // 9999-12-31 23:59:59 UTC
                                0.0,
                                0.999,
                                -0.001,
                                1774746000.0,
                                1774749599.0,
                                1774749600.0,
                                1792890000.0,
                                1797402005.0,
                                1797422400.0,
                                1797465600.0};
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> anyTime(-2208988800.0, 4102444800.0); // 1900...2100
    for (int i = 0; i < 3000; ++i)
        seconds.push_back(std::floor(anyTime(rng)) + (i % 3 == 0 ? 0.25 : 0.0));
    const icu::Locale posix("en_US_POSIX");
    for (const char* zoneID : zones) {
        Calendar calendar(zoneID);
        std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(zoneID));
        UErrorCode calendarStatus = U_ZERO_ERROR;
        icu::GregorianCalendar icuCalendar(*zone, posix, calendarStatus);
        ASSERT_TRUE(U_SUCCESS(calendarStatus));
        for (double s : seconds) {
            UErrorCode status = U_ZERO_ERROR;
            icuCalendar.setTime(s * 1000.0, status);
            const Calendar::Components expected{
                icuCalendar.get(UCAL_EXTENDED_YEAR, status), icuCalendar.get(UCAL_MONTH, status) + 1,
                icuCalendar.get(UCAL_DATE, status),          icuCalendar.get(UCAL_HOUR_OF_DAY, status),
                icuCalendar.get(UCAL_MINUTE, status),        icuCalendar.get(UCAL_SECOND, status),
                icuCalendar.get(UCAL_DAY_OF_WEEK, status)};
            ASSERT_TRUE(U_SUCCESS(status));
            ASSERT_EQ(calendar.components(dates::fromUnixSeconds(s)), expected) << zoneID << " " << s;
        }
        for (const char* pattern : patterns) {
            UErrorCode status = U_ZERO_ERROR;
            icu::SimpleDateFormat icuFormat(icu::UnicodeString::fromUTF8(pattern), posix, status);
            ASSERT_TRUE(U_SUCCESS(status)) << pattern;
            icuFormat.setTimeZone(*zone);
            for (double s : seconds) {
                icu::UnicodeString expected;
                icuFormat.format(s * 1000.0, expected);
                std::string utf8;
                expected.toUTF8String(utf8);
                ASSERT_EQ(calendar.format(dates::fromUnixSeconds(s), pattern), utf8)
                    << zoneID << " " << pattern << " " << s;
            }
        }
    }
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
