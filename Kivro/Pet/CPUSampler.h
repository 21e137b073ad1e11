#pragma once

#include "KivroCore/Mascot/CpuLoad.h"

#include <filesystem>
#include <optional>

namespace kivro {

// The machine's CPU busy share between two samples, read from the kernel's counters.
class CPUSampler final {
public:
    explicit CPUSampler(std::filesystem::path statFile = "/proc/stat") : m_file(std::move(statFile)) {}

    // Nothing for the first sample, for an unreadable or garbled file, or when no time passed.
    std::optional<double> sample();

    void setStatFile(std::filesystem::path file) { m_file = std::move(file); }

private:
    std::filesystem::path m_file;
    CpuLoad m_load;
};

} // namespace kivro
