#include "KivroCore/Calendar/RecurrenceRule.h"

#include "KivroCore/Text/AsciiText.h"

#include <libical/ical.h>

#include <algorithm>
#include <cstdlib>

namespace kivro {

namespace civil {

// Day numbers after Howard Hinnant's "chrono-Compatible Low-Level Date Algorithms".
std::int64_t dayNumber(int year, int month, int day) {
    const std::int64_t y = static_cast<std::int64_t>(year) - (month <= 2 ? 1 : 0);
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yearOfEra = y - era * 400;
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

Date date(std::int64_t day) {
    const std::int64_t z = day + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t dayOfEra = z - era * 146097;
    const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t shifted = (5 * dayOfYear + 2) / 153;
    const int d = static_cast<int>(dayOfYear - (153 * shifted + 2) / 5 + 1);
    const int m = static_cast<int>(shifted < 10 ? shifted + 3 : shifted - 9);
    return {static_cast<int>(yearOfEra + era * 400 + (m <= 2 ? 1 : 0)), m, d};
}

int weekday(std::int64_t day) {
    return static_cast<int>(day >= -4 ? (day + 4) % 7 : (day + 5) % 7 + 6);
}

bool leapYear(int year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int daysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && leapYear(year) ? 29 : kDays[month - 1];
}

} // namespace civil

namespace {

bool contains(const std::vector<int>& values, int value) {
    return std::ranges::find(values, value) != values.end();
}

// A BYMONTHDAY or BYYEARDAY list against a position 1...size: negative entries count from the end.
bool containsPosition(const std::vector<int>& values, int position, int size) {
    return std::ranges::any_of(
        values, [&](int v) { return v > 0 ? v == position : v < 0 && size + 1 + v == position; });
}

std::int64_t floorMod(std::int64_t value, std::int64_t divisor) {
    const std::int64_t rest = value % divisor;
    return rest < 0 ? rest + divisor : rest;
}

std::int64_t startOfWeek(std::int64_t day, int weekStart) {
    return day - (civil::weekday(day) - weekStart + 7) % 7;
}

std::vector<int> values(const short* list, std::size_t size) {
    std::vector<int> out;
    for (std::size_t i = 0; i < size && list[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i)
        out.push_back(list[i]);
    return out;
}

} // namespace

std::optional<RecurrenceRule> RecurrenceRule::of(const icalrecurrencetype& rule) {
    if (rule.rscale && *rule.rscale && text::asciiLowercased(rule.rscale) != "gregorian")
        return std::nullopt;
    // In the library's order, from secondly to yearly.
    if (static_cast<int>(rule.freq) < ICAL_SECONDLY_RECURRENCE || rule.freq > ICAL_YEARLY_RECURRENCE)
        return std::nullopt;
    RecurrenceRule out;
    out.frequency = static_cast<Frequency>(rule.freq - ICAL_SECONDLY_RECURRENCE);
    out.interval = std::max<int>(1, rule.interval);
    out.bySecond = values(rule.by_second, ICAL_BY_SECOND_SIZE);
    out.byMinute = values(rule.by_minute, ICAL_BY_MINUTE_SIZE);
    out.byHour = values(rule.by_hour, ICAL_BY_HOUR_SIZE);
    out.byMonthDay = values(rule.by_month_day, ICAL_BY_MONTHDAY_SIZE);
    out.byYearDay = values(rule.by_year_day, ICAL_BY_YEARDAY_SIZE);
    out.bySetPos = values(rule.by_set_pos, ICAL_BY_SETPOS_SIZE);
    for (int month : values(rule.by_month, ICAL_BY_MONTH_SIZE))
        out.byMonth.push_back(icalrecurrencetype_month_month(static_cast<short>(month)));
    for (int day : values(rule.by_day, ICAL_BY_DAY_SIZE))
        out.byDay.push_back(
            {static_cast<int>(icalrecurrencetype_day_day_of_week(static_cast<short>(day))) - 1,
             icalrecurrencetype_day_position(static_cast<short>(day))});
    out.byWeekNo = rule.by_week_no[0] != ICAL_RECURRENCE_ARRAY_MAX;
    if (rule.week_start >= ICAL_SUNDAY_WEEKDAY && rule.week_start <= ICAL_SATURDAY_WEEKDAY)
        out.weekStart = static_cast<int>(rule.week_start) - 1;
    return out;
}

std::int64_t RecurrenceRule::step() const {
    const std::int64_t unit = frequency == Frequency::secondly   ? 1
                              : frequency == Frequency::minutely ? 60
                              : frequency == Frequency::hourly   ? 3600
                                                                 : 86400;
    return unit * std::max(1, interval);
}

std::int64_t RecurrenceRule::timesPerDay() const {
    auto size = [](const std::vector<int>& values) { return std::max<std::int64_t>(1, std::ssize(values)); };
    return size(byHour) * size(byMinute) * size(bySecond);
}

std::uint64_t RecurrenceRule::occurrencesBefore(std::int64_t day, std::int64_t first,
                                                std::uint64_t& looked) const {
    const civil::Date d = civil::date(day);
    std::int64_t from = day;
    switch (frequency) {
    case Frequency::weekly:
        from = startOfWeek(day, weekStart);
        break;
    case Frequency::monthly:
        from = civil::dayNumber(d.year, d.month, 1);
        break;
    case Frequency::yearly:
        from = civil::dayNumber(d.year, 1, 1);
        break;
    default:
        break;
    }
    std::uint64_t days = 0;
    for (std::int64_t at = from; at <= day; ++at) {
        ++looked;
        days += dayPartsAllow(at, first) && inPhase(at, first) ? 1 : 0;
    }
    return days * static_cast<std::uint64_t>(timesPerDay());
}

bool RecurrenceRule::dayPartsAllow(std::int64_t day, std::int64_t first) const {
    const civil::Date d = civil::date(day);
    const int monthLength = civil::daysInMonth(d.year, d.month);
    const int yearLength = civil::leapYear(d.year) ? 366 : 365;
    const int yearDay = static_cast<int>(day - civil::dayNumber(d.year, 1, 1)) + 1;
    const int weekday = civil::weekday(day);
    if (!byMonth.empty() && !contains(byMonth, d.month))
        return false;
    if (!byMonthDay.empty() && !containsPosition(byMonthDay, d.day, monthLength))
        return false;
    if (!byYearDay.empty() && !containsPosition(byYearDay, yearDay, yearLength))
        return false;
    if (!byDay.empty()) {
        // The nth weekday counts within the month for a monthly rule or a yearly one with months,
        // within the year for another yearly rule; elsewhere only the weekday counts.
        const bool inMonth =
            frequency == Frequency::monthly || (frequency == Frequency::yearly && !byMonth.empty());
        const bool inYear = frequency == Frequency::yearly && byMonth.empty() && !byWeekNo;
        const bool allowed = std::ranges::any_of(byDay, [&](const WeekDay& w) {
            if (w.weekday != weekday)
                return false;
            if (w.ordinal == 0 || !(inMonth || inYear))
                return true;
            const int position = inMonth ? d.day : yearDay;
            const int length = inMonth ? monthLength : yearLength;
            return w.ordinal > 0 ? (position - 1) / 7 + 1 == w.ordinal
                                 : (length - position) / 7 + 1 == -w.ordinal;
        });
        if (!allowed)
            return false;
    }
    // Where a rule names no day, its days come from the first one.
    const civil::Date start = civil::date(first);
    const bool namesDays = !byDay.empty() || !byMonthDay.empty() || !byYearDay.empty();
    switch (frequency) {
    case Frequency::weekly:
        return !byDay.empty() || weekday == civil::weekday(first);
    case Frequency::monthly:
        return namesDays || byWeekNo || d.day == start.day;
    case Frequency::yearly:
        if (namesDays)
            return true;
        if (byWeekNo)
            return weekday == civil::weekday(first);
        return d.day == start.day && (!byMonth.empty() || d.month == start.month);
    default:
        return true;
    }
}

bool RecurrenceRule::inPhase(std::int64_t day, std::int64_t first) const {
    const std::int64_t every = std::max(1, interval);
    switch (frequency) {
    case Frequency::daily:
        return floorMod(day - first, every) == 0;
    case Frequency::weekly:
        return floorMod((startOfWeek(day, weekStart) - startOfWeek(first, weekStart)) / 7, every) == 0;
    case Frequency::monthly: {
        const civil::Date d = civil::date(day);
        const civil::Date start = civil::date(first);
        return floorMod((std::int64_t{d.year} - start.year) * 12 + d.month - start.month, every) == 0;
    }
    case Frequency::yearly:
        return floorMod(std::int64_t{civil::date(day).year} - civil::date(first).year, every) == 0;
    default:
        return true;
    }
}

bool RecurrenceRule::setPosCanPick(std::int64_t day, std::int64_t first) const {
    std::int64_t from = day;
    std::int64_t to = day;
    const civil::Date d = civil::date(day);
    switch (frequency) {
    case Frequency::weekly:
        from = startOfWeek(day, weekStart);
        to = from + 6;
        break;
    case Frequency::monthly:
        from = civil::dayNumber(d.year, d.month, 1);
        to = from + civil::daysInMonth(d.year, d.month) - 1;
        break;
    case Frequency::yearly:
        from = civil::dayNumber(d.year, 1, 1);
        to = civil::dayNumber(d.year, 12, 31);
        break;
    default:
        break;
    }
    if (m_setPosPeriod == from)
        return m_setPosAnswer;
    std::int64_t days = 0;
    for (std::int64_t at = from; at <= to; ++at)
        days += dayPartsAllow(at, first) && inPhase(at, first) ? 1 : 0;
    const std::int64_t size = days * timesPerDay();
    m_setPosPeriod = from;
    m_setPosAnswer = std::ranges::any_of(bySetPos, [&](int p) { return p != 0 && std::abs(p) <= size; });
    return m_setPosAnswer;
}

bool RecurrenceRule::mayFallOn(std::int64_t day, std::int64_t first) const {
    if (!dayPartsAllow(day, first) || !inPhase(day, first))
        return false;
    return bySetPos.empty() || subDaily() || setPosCanPick(day, first);
}

std::optional<std::int64_t> RecurrenceRule::nextDay(std::int64_t from, std::int64_t last, std::int64_t first,
                                                    std::uint64_t& looked) const {
    for (std::int64_t day = from; day <= last; ++day) {
        ++looked;
        if (mayFallOn(day, first))
            return day;
    }
    return std::nullopt;
}

bool RecurrenceRule::hourAllowed(int hour) const {
    return byHour.empty() || contains(byHour, hour);
}

bool RecurrenceRule::minuteAllowed(int minute) const {
    return byMinute.empty() || contains(byMinute, minute);
}

bool RecurrenceRule::secondAllowed(int second) const {
    return bySecond.empty() || contains(bySecond, second);
}

bool RecurrenceRule::setPosKeepsSingles() const {
    return bySetPos.empty() || contains(bySetPos, 1) || contains(bySetPos, -1);
}

} // namespace kivro
