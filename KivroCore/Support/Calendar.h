#pragma once

#include "KivroCore/Support/Dates.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <unicode/uversion.h>

U_NAMESPACE_BEGIN
class GregorianCalendar;
class TimeZone;
U_NAMESPACE_END

namespace kivro {

// The user's calendar: Gregorian in one time zone. Day arithmetic keeps the wall-clock time, so a
// day with a clock change is 23 or 25 hours long. Cheap to copy; safe to share between threads.
class Calendar final {
public:
    struct Components {
        int year = 0;
        int month = 0; // 1...12
        int day = 0;
        int hour = 0;
        int minute = 0;
        int second = 0;
        int weekday = 0; // 1 = Sunday ... 7 = Saturday
        bool operator==(const Components&) const = default;
    };

    // An empty id means the process's time zone (TZ, else the system's).
    explicit Calendar(std::string_view timeZoneId = {});

    // The process's time zone as it is now.
    static Calendar current();

    const std::string& timeZoneId() const { return m_zoneId; }

    // All 0 for a moment the calendar cannot place (NaN, infinite, out of ICU's range).
    Components components(TimePoint t) const;

    // The moment of a wall-clock time. Nothing when a field is out of range (month 13, 30 February).
    // A time skipped by a clock change gives the first existing time after it.
    std::optional<TimePoint> date(int year, int month, int day, int hour = 0, int minute = 0,
                                  int second = 0) const;

    // The moment of a wall-clock time on the day of `day`, with the same rules as date().
    std::optional<TimePoint> dateBySettingTime(TimePoint day, int hour, int minute, int second = 0) const;

    TimePoint startOfDay(TimePoint t) const;
    // Adds whole calendar days, keeping the time of day. Nothing for a moment it cannot place.
    std::optional<TimePoint> addingDays(TimePoint t, int days) const;
    bool isSameDay(TimePoint a, TimePoint b) const;

    // Formats with an ICU pattern in locale "en_US_POSIX" and this calendar's zone.
    std::string format(TimePoint t, std::string_view pattern) const;
    // ISO 8601 in this calendar's zone with its offset, "Z" at zero ("2026-03-09T14:05:00+01:00").
    std::string isoTimestamp(TimePoint t) const { return format(t, "yyyy-MM-dd'T'HH:mm:ssXXX"); }
    // Reads the whole text with an ICU pattern in locale "en_US_POSIX", strictly.
    std::optional<TimePoint> parse(std::string_view text, std::string_view pattern) const;

private:
    // What building a calendar or a formatter would load from ICU's locale data each time: made on
    // first use and shared by the copies of this calendar, under its own lock.
    struct Made;
    std::unique_ptr<icu::GregorianCalendar> makeCalendar() const;

    std::string m_zoneId;
    std::shared_ptr<const icu::TimeZone> m_zone;
    std::shared_ptr<Made> m_made;
};

} // namespace kivro
