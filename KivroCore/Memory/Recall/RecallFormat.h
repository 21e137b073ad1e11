#pragma once

#include "KivroCore/Support/Calendar.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class DateFormat;
U_NAMESPACE_END

namespace kivro {

// The dates of recall's texts, in the user's locale and calendar. The formatters are made on first
// use and kept, so one object serves a whole recall run; not safe to share between threads.
class RecallFormat final {
public:
    // An empty locale id means the process's default locale.
    explicit RecallFormat(Calendar calendar, std::string locale = {});
    ~RecallFormat();
    RecallFormat(RecallFormat&&) noexcept;
    RecallFormat& operator=(RecallFormat&&) noexcept;

    const Calendar& calendar() const { return m_calendar; }
    const std::string& locale() const { return m_locale; }

    // Abbreviated weekday, hour (with the locale's AM/PM marker) and minute: "Wed 9:15 AM".
    std::string weekdayTime(TimePoint t) const;
    // Abbreviated weekday, day, abbreviated month, hour and minute: "Wed, Dec 16, 9:15 AM".
    std::string dayTime(TimePoint t) const;
    // Abbreviated weekday, day and abbreviated month: "Wed, Dec 16".
    std::string dayName(TimePoint t) const;
    // A short time without a date: "9:15 AM".
    std::string shortTime(TimePoint t) const;
    // An abbreviated date and a short time: "Dec 16, 2026, 9:15 AM".
    std::string dateTime(TimePoint t) const;
    // A to-do's due date: as dateTime(), but a due date without a time as its date alone: "Dec 16, 2026".
    std::string dueDate(TimePoint due) const;
    // The full weekday name: "Wednesday".
    std::string weekday(TimePoint t) const;
    // Two-digit hour and minutes without an AM/PM marker: "09:15".
    std::string hourMinute(TimePoint t) const;

private:
    enum class Kind { weekdayTime, dayTime, dayName, shortTime, dateTime, date, weekday, hourMinute };
    std::string format(Kind kind, TimePoint t) const;
    icu::DateFormat* formatter(Kind kind) const;

    Calendar m_calendar;
    std::string m_locale;
    mutable std::map<Kind, std::unique_ptr<icu::DateFormat>> m_formatters;
};

} // namespace kivro
