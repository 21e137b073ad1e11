#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace kivro {

// The wall clock of dates (named apart from the app's timer Clock).
using WallClock = std::chrono::system_clock;
using TimePoint = std::chrono::time_point<WallClock, std::chrono::duration<double>>;

namespace dates {

// 2001-01-01 00:00:00 UTC in seconds since 1970: the epoch of the app's JSON dates.
inline constexpr double kReferenceEpochOffset = 978307200.0;

TimePoint now();
TimePoint fromUnixSeconds(double seconds);
double unixSeconds(TimePoint t);
// The default JSON date encoding of the app's files: seconds since 2001.
TimePoint fromReferenceSeconds(double seconds);
double referenceSeconds(TimePoint t);

// ISO 8601 in UTC, "2026-12-16T06:20:05Z"; with fractional seconds "2026-12-16T06:20:05.123Z".
std::string iso8601(TimePoint t, bool fractionalSeconds = false);
// Accepts "Z" or a "+hh:mm" / "+hhmm" offset, with or without fractional seconds.
std::optional<TimePoint> parseIso8601(std::string_view text);

// Formats with an ICU date pattern ("EEE d MMM", "HH:mm", ...) in a locale ("en_US_POSIX")
// and a time zone ("UTC", "Europe/Paris"; empty means the process's zone).
std::string format(TimePoint t, std::string_view pattern, std::string_view locale = "en_US_POSIX",
                   std::string_view timeZone = {});

// The id of the process's time zone ("Europe/Paris"), read through ICU.
std::string defaultTimeZoneId();

} // namespace dates
} // namespace kivro
