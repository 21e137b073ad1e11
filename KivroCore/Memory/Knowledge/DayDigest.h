#pragma once

#include "KivroCore/Support/Dates.h"

#include <string>
#include <vector>

namespace kivro {

// The stored summary of one part ("morning", "afternoon", "evening") of one logical day.
struct DayDigest {
    std::string day; // "%04d-%02d-%02d"
    std::string part;
    std::vector<std::string> bullets;
    std::vector<std::string> apps;
    TimePoint created;

    bool operator==(const DayDigest&) const = default;
};

} // namespace kivro
