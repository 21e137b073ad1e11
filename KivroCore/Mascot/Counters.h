#pragma once

#include <cstdint>
#include <limits>

namespace kivro::counters {

// The pet's counters only grow, and a hand-edited record may already sit near the top of the
// range: adding stops at the largest value instead of wrapping into negative numbers.
inline std::int64_t add(std::int64_t a, std::int64_t b) {
    std::int64_t sum;
    if (__builtin_add_overflow(a, b, &sum))
        return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    return sum;
}

} // namespace kivro::counters
