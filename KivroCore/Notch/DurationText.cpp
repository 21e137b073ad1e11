#include "KivroCore/Notch/DurationText.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace kivro {

namespace {
// Far beyond any real duration, yet exactly representable and safely inside a 64-bit integer.
constexpr double kLongest = 1e15;
} // namespace

std::string clock(double seconds) {
    double rounded = std::isfinite(seconds) ? std::round(std::min(seconds, kLongest)) : 0;
    std::int64_t total = rounded > 0 ? static_cast<std::int64_t>(rounded) : 0;
    char text[48];
    if (total < 3600)
        std::snprintf(text, sizeof text, "%d:%02d", static_cast<int>(total / 60),
                      static_cast<int>(total % 60));
    else
        std::snprintf(text, sizeof text, "%lld:%02d:%02d", static_cast<long long>(total / 3600),
                      static_cast<int>(total / 60 % 60), static_cast<int>(total % 60));
    return text;
}

} // namespace kivro
