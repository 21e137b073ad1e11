#pragma once

#include <optional>
#include <string_view>

namespace kivro {

// One agent-socket request line split into its source name and its body: tabs at the start are
// skipped, the name runs to the next tab and the body is everything after it.
struct AgentLine {
    std::string_view name;
    std::string_view body;

    // Nothing when the line has no tab after its name or nothing after that tab.
    static std::optional<AgentLine> split(std::string_view line);
};

} // namespace kivro
