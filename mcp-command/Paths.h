#pragma once

#include <filesystem>
#include <string>

namespace kivro::mcp {

// The command's fixed files, all in the product folder; nothing is created here.
struct Paths {
    std::filesystem::path memory;     // "memory.sqlite"
    std::string socket;               // "agent.sock"
    std::filesystem::path requestLog; // "mcp-requests.jsonl"

    static Paths resolve();
};

} // namespace kivro::mcp
