#include "StoreBox.h"

#include <cstdio>

namespace kivro::mcp {

std::shared_ptr<MemoryStore> StoreBox::open() {
    if (m_store)
        return m_store;
    std::error_code ec;
    if (!std::filesystem::exists(m_url, ec))
        return nullptr;
    try {
        m_store = std::make_shared<MemoryStore>(m_url, true);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "kivro-mcp: couldn't open memory: %s\n", error.what());
        std::fflush(stderr);
        return nullptr;
    }
    return m_store;
}

} // namespace kivro::mcp
