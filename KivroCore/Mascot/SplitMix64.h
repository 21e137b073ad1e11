#pragma once

#include <cstdint>
#include <limits>

namespace kivro {

// The SplitMix64 generator. Also usable wherever the standard library wants a random bit
// generator (std::uniform_int_distribution and friends).
struct SplitMix64 {
    using result_type = std::uint64_t;

    std::uint64_t state = 0;

    explicit SplitMix64(std::uint64_t seed) : state(seed) {}

    std::uint64_t next();

    std::uint64_t operator()() { return next(); }
    static constexpr result_type min() { return 0; }
    static constexpr result_type max() { return std::numeric_limits<result_type>::max(); }
};

} // namespace kivro
