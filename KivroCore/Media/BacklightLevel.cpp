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
    if (!(level >= 0))
        level = 0;
    return std::llround(std::min(level, 1.0) * double(std::max(max, 0LL)));
}

} // namespace kivro
