#pragma once

#include "KivroCore/Calendar/CalendarReader.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kivro {

// Every calendar the notch reads: the desktop store's calendars, handed over as text, and the
// iCalendar files of the product folder, by path. Each is parsed once per version, kept parsed
// within the memory caps and expanded within the work caps; one that cannot be read, would hold
// more than its share of memory or needs more work than its share is skipped and named.
// Blocking work for one thread at a time: the app runs it off the GUI thread.
class CalendarSet final {
public:
    // What one calendar may hold: a text holding more is not parsed at all. Far beyond a
    // person's calendar of many years; a calendar the parser would need more than
    // kMaxCalendarMemory for is most often one made to be hostile.
    static constexpr std::size_t kMaxEventsPerCalendar = 25'000;
    static constexpr std::size_t kMaxDatesPerCalendar = 20'000;
    static constexpr std::size_t kMaxCalendarMemory = 48u << 20;
    // What all calendars kept parsed may hold together, counted in the order of the sources; one
    // that would pass it is skipped until there is room.
    static constexpr std::size_t kMaxHeldMemory = 96u << 20;

    struct Source {
        // How the user knows it: the file's name, or the calendar's.
        std::string name;
        // A store's calendar as text, or a file by path with the size and time of its last change.
        std::string text;
        std::optional<std::filesystem::path> file;
        std::uintmax_t size = 0;
        std::filesystem::file_time_type modified{};
        // The colour of all its occurrences, over the calendar's own.
        std::optional<std::string> color;
    };

    struct Skipped {
        std::string name;
        // Why, as the user reads it: "not a calendar".
        std::string reason;

        bool operator==(const Skipped&) const = default;
    };

    struct Coming {
        // At most kMaxEvents, earliest first; equal starts in the order of the sources.
        std::vector<CalendarOccurrence> occurrences;
        std::vector<Skipped> skipped;
    };

    // The events worth showing at `now` up to `to`. Once `stop` is set, what is left is skipped
    // at once (the app is quitting).
    Coming coming(const std::vector<Source>& sources, TimePoint now, TimePoint to,
                  const CalendarReadOptions& options, const std::atomic<bool>* stop = nullptr);

    // How many times a text or file was parsed.
    int parses() const { return m_parses; }
    // The memory the calendars kept parsed take, about (CalendarExtent::memory).
    std::size_t heldMemory() const;

private:
    struct Parsed {
        // A store calendar's text is known by its hash, not kept beside its parse.
        std::size_t textHash = 0;
        std::uintmax_t size = 0;
        std::filesystem::file_time_type modified{};
        ParsedCalendar calendar;
        // What the parsed calendar takes, about; what it would take while it is not kept.
        std::size_t memory = 0;
        // Why it cannot be expanded; nothing when it can.
        std::optional<std::string> problem;
        // Skipped for want of room beside the calendars before it, which may change.
        bool crowded = false;
    };

    // `held`: what the calendars read before it in this reload keep.
    const Parsed& parsed(const Source& source, const std::string& key, std::size_t held);

    // By file path, or by the store calendar's place in the list.
    std::map<std::string, Parsed> m_parsed;
    int m_parses = 0;
};

} // namespace kivro
