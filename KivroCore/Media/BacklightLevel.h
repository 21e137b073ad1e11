#pragma once

#include <optional>
#include <string_view>

namespace kivro {

// A backlight's level from its sysfs files: "brightness" and "max_brightness" each hold one
// non-negative whole number (a trailing newline is fine). Anything else is no level.
struct BacklightLevel {
    static std::optional<long long> parseNumber(std::string_view text);
    // The level from 0 to 1; none when either file is unreadable or the maximum is not positive.
    static std::optional<double> level(std::string_view brightness, std::string_view maxBrightness);
    // The raw value to write for `level` (clamped to 0…1) on a device whose maximum is `max`.
    static long long rawValue(double level, long long max);
};

} // namespace kivro
