#include "KivroCore/Calendar/RecurrenceRule.h"

#include <libical/ical.h>

#include <gtest/gtest.h>

namespace kivro {
namespace {

RecurrenceRule parts(const icalrecurrencetype& rule) {
    return RecurrenceRule::of(rule).value();
}

std::int64_t dayOf(icaltimetype t) {
    return civil::dayNumber(t.year, t.month, t.day);
}

TEST(RecurrenceRule, CivilDaysRoundTripAndKnowTheirWeekdays) {
    EXPECT_EQ(civil::dayNumber(1970, 1, 1), 0);
    EXPECT_EQ(civil::weekday(0), 4); // a Thursday
    EXPECT_EQ(civil::weekday(civil::dayNumber(2026, 3, 10)), 2);
    EXPECT_EQ(civil::weekday(civil::dayNumber(1600, 1, 1)), 6);
    for (std::int64_t day = civil::dayNumber(1599, 12, 1); day < civil::dayNumber(2401, 3, 1); day += 13) {
        const civil::Date d = civil::date(day);
        ASSERT_EQ(civil::dayNumber(d.year, d.month, d.day), day);
        ASSERT_GE(d.day, 1);
        ASSERT_LE(d.day, civil::daysInMonth(d.year, d.month));
    }
}

// Leaving out a day the rule does fall on would hide a real meeting: every day the recurrence
// library gives for ordinary rules must be allowed.
TEST(RecurrenceRule, AllowsEveryDayTheLibraryGives) {
    struct Case {
        const char* rule;
        const char* start;
    };
    const Case cases[] = {
        {"FREQ=DAILY;INTERVAL=3", "20250103T090000"},
        {"FREQ=DAILY;BYDAY=MO,WE,FR;BYMONTH=1,6", "20250103T090000"},
        {"FREQ=WEEKLY;BYDAY=TU,TH", "20250107T100000"},
        {"FREQ=WEEKLY;INTERVAL=2;WKST=SU;BYDAY=SU,SA", "20250105T100000"},
        {"FREQ=WEEKLY;INTERVAL=3", "20250131T100000"},
        {"FREQ=MONTHLY", "20250131T100000"},
        {"FREQ=MONTHLY;BYDAY=2TU,-1FR", "20250101T100000"},
        {"FREQ=MONTHLY;BYMONTHDAY=-1,15", "20250101T100000"},
        {"FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1", "20250101T170000"},
        {"FREQ=MONTHLY;INTERVAL=2;BYDAY=1SU;BYHOUR=9,18", "20250105T090000"},
        {"FREQ=YEARLY", "20240229T080000"},
        {"FREQ=YEARLY;BYMONTH=11;BYDAY=4TH", "20251127T120000"},
        {"FREQ=YEARLY;BYDAY=20MO", "20250519T120000"},
        {"FREQ=YEARLY;BYYEARDAY=1,100,-1", "20250101T000000"},
        {"FREQ=YEARLY;BYWEEKNO=20;BYDAY=MO", "20250512T080000"},
        {"FREQ=YEARLY;BYMONTH=3;BYDAY=SU;BYMONTHDAY=8,9,10,11,12,13,14", "20250309T020000"},
        {"FREQ=YEARLY;INTERVAL=2;BYMONTH=1,7", "20250115T100000"},
    };
    icalerror_set_errors_are_fatal(0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        icalrecurrencetype rule = icalrecurrencetype_from_string(c.rule);
        const icaltimetype start = icaltime_from_string(c.start);
        const RecurrenceRule days = parts(rule);
        icalrecur_iterator* it = icalrecur_iterator_new(rule, start);
        ASSERT_NE(it, nullptr);
        int seen = 0;
        for (icaltimetype t = icalrecur_iterator_next(it); !icaltime_is_null_time(t) && seen < 300;
             t = icalrecur_iterator_next(it), ++seen)
            ASSERT_TRUE(days.mayFallOn(dayOf(t), dayOf(start))) << icaltime_as_ical_string(t);
        icalrecur_iterator_free(it);
        EXPECT_GT(seen, 10);
    }
}

TEST(RecurrenceRule, FindsNoDayForRulesThatNeverFall) {
    const char* rules[] = {
        "FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=30",
        "FREQ=MONTHLY;BYMONTH=4,6,9,11;BYMONTHDAY=31",
        "FREQ=MONTHLY;BYDAY=5MO;BYMONTHDAY=1",
        "FREQ=MONTHLY;BYDAY=-5FR;BYMONTHDAY=31",
        "FREQ=YEARLY;BYYEARDAY=60;BYMONTH=1",
        "FREQ=WEEKLY;BYDAY=MO;BYMONTHDAY=1;BYMONTH=2;BYYEARDAY=33",
        "FREQ=MONTHLY;BYDAY=MO;BYMONTHDAY=1,2,3,4,5,6,7;BYSETPOS=2",
        "FREQ=DAILY;BYHOUR=9;BYSETPOS=2",
        "FREQ=SECONDLY;BYMONTH=2;BYMONTHDAY=-30",
    };
    const std::int64_t first = civil::dayNumber(2025, 1, 1);
    for (const char* text : rules) {
        SCOPED_TRACE(text);
        const RecurrenceRule days = parts(icalrecurrencetype_from_string(text));
        std::uint64_t looked = 0;
        // Four hundred years hold every pattern of the Gregorian calendar.
        EXPECT_EQ(days.nextDay(first, civil::dayNumber(2425, 1, 1), first, looked), std::nullopt);
        EXPECT_EQ(looked, static_cast<std::uint64_t>(civil::dayNumber(2425, 1, 1) - first + 1));
    }
    // A leap day on a Monday comes, if rarely.
    const RecurrenceRule leap =
        parts(icalrecurrencetype_from_string("FREQ=YEARLY;BYMONTH=2;BYMONTHDAY=29;BYDAY=MO"));
    std::uint64_t looked = 0;
    EXPECT_EQ(leap.nextDay(first, civil::dayNumber(2100, 1, 1), first, looked),
              civil::dayNumber(2044, 2, 29));
}

} // namespace
} // namespace kivro
