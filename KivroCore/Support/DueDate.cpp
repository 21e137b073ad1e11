#include "KivroCore/Support/DueDate.h"

#include "KivroCore/Support/RelativeDate.h"

#include <chrono>
#include <cmath>

namespace kivro::dueDate {

namespace {

constexpr double kDaySeconds = 86'400;

std::chrono::year_month_day utcDay(TimePoint t) {
    return std::chrono::year_month_day(std::chrono::floor<std::chrono::days>(std::chrono::sys_seconds(
        std::chrono::seconds(static_cast<long long>(std::floor(dates::unixSeconds(t)))))));
}

std::chrono::year_month_day localDay(TimePoint t, const Calendar& calendar) {
    const Calendar::Components c = calendar.components(t);
    return {std::chrono::year(c.year), std::chrono::month(unsigned(c.month)),
            std::chrono::day(unsigned(c.day))};
}

} // namespace

bool isCalendarDate(TimePoint due) {
    const double seconds = dates::unixSeconds(due);
    return std::isfinite(seconds) && std::fmod(seconds, kDaySeconds) == 0;
}

TimePoint start(TimePoint due, const Calendar& calendar) {
    if (!isCalendarDate(due))
        return due;
    const std::chrono::year_month_day day = utcDay(due);
    return calendar.date(int(day.year()), int(unsigned(day.month())), int(unsigned(day.day()))).value_or(due);
}

int daysAway(TimePoint due, TimePoint now, const Calendar& calendar) {
    const auto from = std::chrono::sys_days(localDay(now, calendar));
    const auto to = std::chrono::sys_days(isCalendarDate(due) ? utcDay(due) : localDay(due, calendar));
    return static_cast<int>((to - from).count());
}

std::string relativeNamed(TimePoint due, TimePoint now, const Calendar& calendar, std::string_view locale) {
    if (!isCalendarDate(due))
        return dates::relativeNamed(due, now, locale);
    return dates::relativeNamedDays(daysAway(due, now, calendar), locale);
}

std::string iso(TimePoint due) {
    return isCalendarDate(due) ? dates::format(due, "yyyy-MM-dd", "en_US_POSIX", "UTC") : dates::iso8601(due);
}

} // namespace kivro::dueDate
