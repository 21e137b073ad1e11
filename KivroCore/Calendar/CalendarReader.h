#pragma once

#include "KivroCore/Support/Dates.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kivro {

// One occurrence of a calendar event, as read from iCalendar text.
struct CalendarOccurrence {
    // The event's UID, "@", and the start in seconds since 1970 in shortest form ("x@1741600800.0").
    std::string id;
    std::string title;
    TimePoint start;
    TimePoint end;
    bool allDay = false;
    std::optional<std::string> joinURL;
    // Names, else addresses without "mailto:"; the user's own addresses left out.
    std::vector<std::string> attendees;
    // The calendar's COLOR, as written there.
    std::optional<std::string> color;

    bool operator==(const CalendarOccurrence&) const = default;
};

// What expanding a calendar needs to know of the user.
struct CalendarReadOptions {
    // Attendees with one of these addresses are the user (compared case-insensitively).
    std::vector<std::string> ownAddresses;
    // The zone of floating times and dates, and of a TZID no VTIMEZONE defines; empty: UTC.
    std::string localZone;
};

// One iCalendar text, parsed once and expanded into occurrences as often as asked. Bad input never
// throws: an unreadable text gives an empty calendar, an event without a usable start, with an
// unknown zone or with a rule that ends before it starts is left out. Recurrence expansion is
// bounded by the window and by an iteration cap per rule, so no rule can stall the caller.
class ParsedCalendar final {
public:
    // Larger texts are not parsed at all.
    static constexpr std::size_t kMaxBytes = 16 * 1024 * 1024;
    // Occurrences tried per recurrence rule.
    static constexpr int kIterationCap = 5000;

    ParsedCalendar();
    ~ParsedCalendar();
    ParsedCalendar(ParsedCalendar&&) noexcept;
    ParsedCalendar& operator=(ParsedCalendar&&) noexcept;

    static ParsedCalendar parse(std::string_view text);

    // Holds at least one calendar or event.
    bool readable() const;
    std::size_t eventCount() const;

    // The occurrences overlapping [from, to], cancelled ones left out, in no particular order.
    std::vector<CalendarOccurrence> occurrences(TimePoint from, TimePoint to,
                                                const CalendarReadOptions& options) const;

private:
    struct Data;
    std::unique_ptr<Data> m_data;
};

// The shortest decimal form of a number of seconds that reads back the same, always with a point:
// 1741600800 gives "1741600800.0", 0.5 gives "0.5".
std::string shortestSeconds(double seconds);

} // namespace kivro
