#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kivro {

// The machine's CPU time counters, in clock ticks since boot, as the kernel's /proc/stat gives
// them on its "cpu" line.
struct CpuTimes {
    std::uint64_t user = 0;
    std::uint64_t nice = 0;
    std::uint64_t system = 0;
    std::uint64_t idle = 0;
    std::uint64_t iowait = 0;
    std::uint64_t irq = 0;
    std::uint64_t softirq = 0;

    bool operator==(const CpuTimes&) const = default;

    // The first "cpu " line of /proc/stat; nothing when it is missing or not numbers.
    static std::optional<CpuTimes> parse(std::string_view procStat);
};

// The CPU busy share between two samples.
struct CpuLoad {
    std::optional<CpuTimes> previous;

    // Busy share since the previous counters; nothing for the first sample, for counters that did
    // not move, or when no counters could be read (the previous ones are then kept). A counter
    // that went down counts 0: iowait steps back on some kernels.
    std::optional<double> sample(const std::optional<CpuTimes>& current);
};

} // namespace kivro
