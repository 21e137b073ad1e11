#include "KivroCore/Media/BacklightLevel.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace kivro {

std::optional<long long> BacklightLevel::parseNumber(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return std::nullopt;
    text = text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 0)
        return std::nullopt;
    return value;
}

std::optional<double> BacklightLevel::level(std::string_view brightness, std::string_view maxBrightness) {
    const auto max = parseNumber(maxBrightness);
    const auto now = parseNumber(brightness);
    if (!max || !now || *max <= 0)
        return std::nullopt;
    return std::clamp(double(*now) / double(*max), 0.0, 1.0);
}

long long BacklightLevel::rawValue(double level, long long max) {
    max = std::max(max, 0LL);
    if (!(level >= 0))
        return 0;
    if (level >= 1)
        return max;
    // A maximum beyond 2^53 is not exact as a double, so the rounded product can land above it.
    return std::clamp(std::llround(level * double(max)), 0LL, max);
}

} // namespace kivro
