#pragma once

#include "KivroCore/Support/Dates.h"

#include <optional>
#include <string>
#include <vector>

namespace kivro {

// One captured window visit, shaped for the MCP tools.
struct MemoryActivity {
    std::string app;
    std::string window;
    std::optional<std::string> chat;
    std::optional<std::string> domain;
    TimePoint started;
    TimePoint ended;
    std::string excerpt;

    bool operator==(const MemoryActivity&) const = default;
};

// One part of a day's stored digest, shaped for the MCP tools.
struct MemoryDigestPart {
    std::string part;
    std::vector<std::string> bullets;
    std::vector<std::string> apps;

    bool operator==(const MemoryDigestPart&) const = default;
};

} // namespace kivro
