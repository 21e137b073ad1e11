#pragma once

#include <string>

namespace kivro {

// One tool result: the text the AI app reads, and whether the call failed.
struct MCPToolResult {
    std::string text;
    bool isError = false;
    bool operator==(const MCPToolResult&) const = default;
};

} // namespace kivro
