#pragma once

#include "KivroCore/Calendar/ExpansionBudget.h"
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

// What expanding a calendar found: its first few occurrences, earliest first, and whether the
// work budget lasted until they were known.
struct CalendarExpansion {
    std::vector<CalendarOccurrence> occurrences;
    // False: the budget ran out first, so `occurrences` may lack earlier ones.
    bool complete = true;
};

// What an iCalendar text would hold once parsed, counted in one pass over its lines without
// parsing it, so a calendar too large to keep is never built in memory.
struct CalendarExtent {
    std::size_t events = 0; // VEVENT components
    // The dates of EXDATE and RDATE lines: each becomes a property of its own.
    std::size_t dates = 0;
    // Content lines, each value of a line the parser splits counted as one.
    std::size_t properties = 0;

    // What the parsed calendar takes in memory, about: `bytes` of text and each property's
    // share of the parser's structures.
    std::size_t memory(std::size_t bytes) const { return bytes + properties * kBytesPerProperty; }
    // Measured with libical 3.0: a short event of six lines takes 1.5 KB, an EXDATE 310 bytes.
    static constexpr std::size_t kBytesPerProperty = 320;
};

// One iCalendar text, parsed once and expanded as often as asked. Bad input never throws: an
// unreadable text gives an empty calendar, an event without a usable start, with an unknown zone
// or with a rule that ends before it starts is left out. Recurrences are walked lazily in time
// order from near the asked moment, and every step is paid from a budget, so no rule can stall
// the caller: a rule repeating more often than daily is stepped here, and the recurrence library
// is only asked for a day that the rule's day parts allow.
class ParsedCalendar final {
public:
    // Larger texts are not parsed at all.
    static constexpr std::size_t kMaxBytes = 16 * 1024 * 1024;

    ParsedCalendar();
    ~ParsedCalendar();
    ParsedCalendar(ParsedCalendar&&) noexcept;
    ParsedCalendar& operator=(ParsedCalendar&&) noexcept;

    static ParsedCalendar parse(std::string_view text);
    static CalendarExtent measure(std::string_view text);

    // Holds at least one calendar or event.
    bool readable() const;

    // The first `limit` occurrences that have not ended at `now` and start by `to`, earliest first
    // (equal starts in the order of the file, changed single occurrences first); all-day and
    // cancelled ones left out.
    CalendarExpansion coming(TimePoint now, TimePoint to, const CalendarReadOptions& options,
                             ExpansionBudget& budget, std::size_t limit) const;

private:
    struct Data;
    std::unique_ptr<Data> m_data;
};

// The shortest decimal form of a number of seconds that reads back the same, always with a point:
// 1741600800 gives "1741600800.0", 0.5 gives "0.5".
std::string shortestSeconds(double seconds);

} // namespace kivro
