#pragma once

#include "KivroCore/Support/Dates.h"

#include <cstdint>
#include <optional>
#include <string>

namespace kivro {

// One stored chunk as the reading operations of the memory store return it.
struct MemoryHit {
    std::int64_t chunkID = 0;
    std::int64_t segmentID = 0;
    std::string app;       // the segment's app name
    std::string appBundle; // always empty in search results
    std::string window;
    std::optional<std::string> chat;
    std::optional<std::string> domain;
    std::optional<std::string> sender;
    bool fromMe = false;
    TimePoint ts;
    // In search results the highlighted snippet; everywhere else the chunk's whole text.
    std::string snippet;

    bool operator==(const MemoryHit&) const = default;
};

} // namespace kivro
