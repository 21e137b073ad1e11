#pragma once

#include "KivroCore/Memory/Knowledge/EntityGraph.h"
#include "KivroCore/Memory/Knowledge/MemoryTodo.h"
#include "KivroCore/Memory/MemoryHit.h"
#include "KivroCore/Memory/Recall/MemoryActivity.h"
#include "KivroCore/Support/Calendar.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kivro::MCPFormat {

// The plain text an AI app reads as a tool's result. Pure: the clock and calendar come in.
// Lengths count user-perceived characters; times are English ("en_US_POSIX") in the calendar's zone.

inline constexpr std::size_t maxChars = 8000;
inline constexpr std::string_view memoryOff = "Kivro's Memory isn't on, so there's nothing to look up yet. "
                                              "Turn on Memory in Kivro (Settings → Memory): it "
                                              "remembers what's on screen, on this computer only.";
inline constexpr std::string_view memoryWaitsForAccessibility =
    "Kivro's Memory is on, but it can't read the screen yet: the desktop's accessibility is off, so "
    "there's nothing to look up. Turn it on in Kivro (Settings → Memory → Turn On Accessibility).";

// Keeps whole lines within `limit` characters and says that more was cut.
std::string cap(std::string_view text, std::size_t limit);
// "now", "today", "yesterday", "tomorrow", a date (a day's start, or the next day's with `endOfDay`),
// or a date-time with or without an offset; nothing for anything else.
std::optional<TimePoint> parseDate(std::string_view text, bool endOfDay, TimePoint now,
                                   const Calendar& calendar);
// "Today 3:05 PM", "Yesterday …", "Tomorrow …", "Tue 3:05 PM", "Tue 3 Mar 3:05 PM", "3 Mar 2025 3:05 PM".
std::string time(TimePoint date, TimePoint now, const Calendar& calendar);
// A to-do's due date the same way; a due date without a time has no clock ("Tomorrow", "Fri 9 Jan").
std::string dueTime(TimePoint due, TimePoint now, const Calendar& calendar);
// "App · chat or site or window · time".
std::string source(const MemoryHit& hit, TimePoint now, const Calendar& calendar);

std::string hits(const std::vector<MemoryHit>& hits, std::string_view title, TimePoint now,
                 const Calendar& calendar);
std::string digests(const std::vector<MemoryDigestPart>& parts, std::string_view title);
std::string day(const std::vector<MemoryActivity>& visits, std::string_view title, TimePoint now,
                const Calendar& calendar);
std::string timeline(const std::vector<MemoryActivity>& visits, int hours, TimePoint now,
                     const Calendar& calendar);
std::string todos(const std::vector<MemoryTodo>& todos, std::string_view label, TimePoint now,
                  const Calendar& calendar);
std::string entity(const EntityDetail& detail, TimePoint now, const Calendar& calendar);
std::string clipboard(const std::vector<nlohmann::json>& items, TimePoint now, const Calendar& calendar);

// Building blocks, public for the tools and tests.
std::string oneLine(std::string_view text, std::size_t limit);
std::optional<std::string> place(const std::optional<std::string>& chat,
                                 const std::optional<std::string>& domain, std::string_view window);
std::string duration(double seconds);

} // namespace kivro::MCPFormat
