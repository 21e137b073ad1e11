#include "Paths.h"

#include "KivroCore/Support/Paths.h"

namespace kivro::mcp {

Paths Paths::resolve() {
    std::filesystem::path base = paths::productFolder();
    return Paths{base / "memory.sqlite", (base / "agent.sock").string(), base / "mcp-requests.jsonl"};
}

} // namespace kivro::mcp
