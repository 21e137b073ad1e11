#pragma once

#include "KivroCore/Support/Dates.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

namespace kivro {

// One captured visit of a window, with a short excerpt of its text.
struct SegmentSummary {
    std::int64_t id = 0;
    std::string app;
    std::string appBundle;
    std::string window;
    std::optional<std::string> chat;
    std::optional<std::string> domain;
    TimePoint started;
    TimePoint ended;
    int chunks = 0;
    std::string excerpt;

    // The visit's length; a visit of a few seconds counts as one minute.
    double minutes() const { return std::max(1.0, (ended - started).count() / 60.0); }

    bool operator==(const SegmentSummary&) const = default;
};

} // namespace kivro
