#include "KivroCore/MCP/MCPReminder.h"

#include <cstdio>
#include <random>

namespace kivro {

std::string MCPReminder::newID() {
    static thread_local std::mt19937_64 rng{std::random_device{}()};
    std::uint64_t high = rng();
    std::uint64_t low = rng();
    high = (high & 0xFFFFFFFFFFFF0FFFull) | 0x0000000000004000ull; // version 4
    low = (low & 0x3FFFFFFFFFFFFFFFull) | 0x8000000000000000ull;   // RFC 4122 variant
    char text[37];
    std::snprintf(text, sizeof text, "%08X-%04X-%04X-%04X-%012llX", static_cast<unsigned>(high >> 32),
                  static_cast<unsigned>((high >> 16) & 0xFFFF), static_cast<unsigned>(high & 0xFFFF),
                  static_cast<unsigned>(low >> 48), static_cast<unsigned long long>(low & 0xFFFFFFFFFFFFull));
    return text;
}

nlohmann::json MCPReminder::json() const {
    nlohmann::json out = {{"id", id}, {"text", text}, {"due", dates::referenceSeconds(due)}, {"done", done}};
    if (repeats)
        out["repeats"] = *repeats;
    return out;
}

} // namespace kivro
