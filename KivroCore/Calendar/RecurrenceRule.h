#pragma once

#include <cstdint>
#include <optional>
#include <vector>

struct icalrecurrencetype;

namespace kivro {

// The parts of a recurrence rule that say on which days, and for a rule repeating more often than
// daily at which times, an occurrence can fall. Pure date arithmetic on day numbers (days since
// 1970-01-01 in the event's own zone), cheap enough to ask about every day of a span: a walk asks
// here before it asks the recurrence library, whose search for a day that never comes can run
// for minutes.
struct RecurrenceRule {
    enum class Frequency { secondly, minutely, hourly, daily, weekly, monthly, yearly };
    // A BYDAY entry: 0 Sunday ... 6 Saturday, and the nth such day of the month or year (negative
    // from its end); 0 is every one.
    struct WeekDay {
        int weekday = 0;
        int ordinal = 0;
    };

    Frequency frequency = Frequency::daily;
    int interval = 1;
    std::vector<int> bySecond;
    std::vector<int> byMinute;
    std::vector<int> byHour;
    std::vector<WeekDay> byDay;
    std::vector<int> byMonthDay;
    std::vector<int> byYearDay;
    std::vector<int> byMonth;
    std::vector<int> bySetPos;
    // BYWEEKNO was given. Its weeks are not checked here; only what it changes about the others.
    bool byWeekNo = false;
    // The first day of a week, 0 Sunday ... 6 Saturday.
    int weekStart = 1;

    // The parts of a rule as the recurrence library read it; nothing for a rule in another
    // calendar system than the Gregorian.
    static std::optional<RecurrenceRule> of(const icalrecurrencetype& rule);

    bool subDaily() const { return frequency < Frequency::daily; }
    // Seconds from one candidate time of a rule repeating more often than daily to the next.
    std::int64_t step() const;

    // False only when no occurrence of a rule first falling on `first` can fall on `day`: every
    // day part, the days taken from the first one where the rule names none, the interval
    // counted from the first day, and for a daily or coarser rule whether BYSETPOS can pick any
    // occurrence of the day's week, month or year. Never false for a day the rule does fall on.
    bool mayFallOn(std::int64_t day, std::int64_t first) const;
    // The first day in [from, last] mayFallOn() allows; `looked` grows by the days looked at.
    std::optional<std::int64_t> nextDay(std::int64_t from, std::int64_t last, std::int64_t first,
                                        std::uint64_t& looked) const;
    // How many occurrences a daily or coarser rule makes on one day before BYSETPOS picks.
    std::int64_t timesPerDay() const;
    // About how many occurrences of a daily or coarser rule the recurrence library steps through,
    // unseen and in one call, before the first it gives from `day` on: it starts from the
    // beginning of the rule's period that holds the day (a yearly rule's year, a monthly rule's
    // month, a weekly rule's week). Never less; `looked` grows by the days looked at.
    std::uint64_t occurrencesBefore(std::int64_t day, std::int64_t first, std::uint64_t& looked) const;

    // A rule repeating more often than daily: whether its time parts allow this time of day.
    bool hourAllowed(int hour) const;
    bool minuteAllowed(int minute) const;
    bool secondAllowed(int second) const;
    // A rule repeating more often than daily makes sets of one occurrence: BYSETPOS keeps it only
    // when it names the first or the last.
    bool setPosKeepsSingles() const;

private:
    bool dayPartsAllow(std::int64_t day, std::int64_t first) const;
    bool inPhase(std::int64_t day, std::int64_t first) const;
    bool setPosCanPick(std::int64_t day, std::int64_t first) const;

    // The last answer of setPosCanPick(), by the first day of the week, month or year it was for.
    mutable std::optional<std::int64_t> m_setPosPeriod;
    mutable bool m_setPosAnswer = false;
};

namespace civil {

struct Date {
    int year = 1970;
    int month = 1;
    int day = 1;
};

std::int64_t dayNumber(int year, int month, int day);
Date date(std::int64_t day);
// 0 Sunday ... 6 Saturday.
int weekday(std::int64_t day);
bool leapYear(int year);
int daysInMonth(int year, int month);

} // namespace civil

} // namespace kivro
