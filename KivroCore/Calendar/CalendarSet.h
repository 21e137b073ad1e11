#pragma once

#include "KivroCore/Calendar/CalendarReader.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kivro {

// Every calendar the notch reads: the desktop store's calendars, handed over as text, and the
// iCalendar files of the product folder, by path. Each is parsed once per version and expanded
// within the work caps; one that cannot be read or needs more work than its share is skipped and
// named. Blocking work for one thread at a time: the app runs it off the GUI thread.
class CalendarSet final {
public:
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

    // The events worth showing at `now` up to `to`.
    Coming coming(const std::vector<Source>& sources, TimePoint now, TimePoint to,
                  const CalendarReadOptions& options);

    // How many times a text or file was parsed.
    int parses() const { return m_parses; }

private:
    struct Parsed {
        std::string text;
        std::uintmax_t size = 0;
        std::filesystem::file_time_type modified{};
        ParsedCalendar calendar;
        // Why it cannot be expanded; nothing when it can.
        std::optional<std::string> problem;
    };

    const Parsed& parsed(const Source& source, const std::string& key);

    // By file path, or by the store calendar's place in the list.
    std::map<std::string, Parsed> m_parsed;
    int m_parses = 0;
};

} // namespace kivro
