#pragma once

#include "KivroCore/Support/Dates.h"

#include <unicode/calendar.h>

#include <memory>
#include <optional>
#include <string_view>

namespace kivro::calendars {

// The calendar of a locale ("en_US_POSIX"; empty means the process's locale) in a time zone
// ("Europe/Berlin"; empty means the process's zone). Never null: ICU falls back to a Gregorian
// calendar in UTC when it cannot do better.
std::unique_ptr<icu::Calendar> make(std::string_view timeZone = {}, std::string_view locale = {});

// The day of a moment as the calendar sees it. A component the calendar cannot give is 0.
struct YearMonthDay {
    int year = 0;
    int month = 0; // 1-based
    int day = 0;
    bool operator==(const YearMonthDay&) const = default;
};
YearMonthDay yearMonthDay(const icu::Calendar& calendar, TimePoint t);

// The start of the day before the day of `t` (calendar arithmetic, so a daylight-saving change or
// a month end falls where the calendar says), or nothing when the calendar cannot work it out.
std::optional<TimePoint> startOfPreviousDay(const icu::Calendar& calendar, TimePoint t);

} // namespace kivro::calendars
