#pragma once

#include "KivroCore/Support/Dates.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>

namespace kivro::MCPRequestLog {

// "mcp-requests.jsonl": one {"at": ISO 8601 UTC, "tool": name} line per tool call, private to the
// user, trimmed to its newest 500,000 bytes once it passes 1,000,000. Several MCP commands may
// append at once: each append and trim holds an exclusive lock on the file, so no line is lost.
// Never fails; a line that cannot be written is simply not logged.
void append(std::string_view tool, TimePoint at, const std::filesystem::path& file);

// The number of lines ended by a newline; 0 when the file is missing or unreadable.
std::size_t count(const std::filesystem::path& file);

// The time of the last line; nothing when that line is damaged or there is none.
std::optional<TimePoint> lastRequest(const std::filesystem::path& file);

} // namespace kivro::MCPRequestLog
