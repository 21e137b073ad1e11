#pragma once

#include "KivroCore/Calendar/CalendarReader.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kivro::calendarevents {

// The notch shows a few coming events: from 4 hours back (a running meeting) to 36 hours ahead.
inline constexpr double kWindowBefore = 14400;
inline constexpr double kWindowAfter = 36 * 3600.0;
inline constexpr std::size_t kMaxEvents = 6;
// The work one calendar's expansion may do, and all of one reload's, in ExpansionBudget's steps
// (a step takes a few microseconds). A calendar that needs more is skipped, not shown half-read.
inline constexpr std::uint64_t kStepsPerCalendar = 150'000;
inline constexpr std::uint64_t kStepsPerReload = 500'000;
// The same work bounded in time, far beyond what the steps take on any machine the app runs on:
// a calendar whose steps turn out slower than counted is skipped all the same.
inline constexpr double kSecondsPerCalendar = 2;
inline constexpr double kSecondsPerReload = 5;
// A meeting is nudged once when it starts within this many seconds.
inline constexpr double kNudgeLead = 300;

// The events worth showing at `now`: not all-day, not ended; earliest start first (equal starts
// keep their order), at most kMaxEvents.
std::vector<CalendarOccurrence> coming(std::vector<CalendarOccurrence> occurrences, TimePoint now);

// The nudge's label for an event starting `lead` seconds from now: the minutes rounded up and "m"
// ("1m" to "5m"); nothing unless 0 < lead <= kNudgeLead.
std::optional<std::string> nudgeLabel(double lead);

} // namespace kivro::calendarevents
