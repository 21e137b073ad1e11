#include "StoreBox.h"

#include <cstdio>

namespace kivro::mcp {

std::shared_ptr<MemoryStore> StoreBox::open() {
    if (m_store)
        return m_store;
    std::error_code ec;
    if (!std::filesystem::exists(m_url, ec))
        return nullptr;
    std::shared_ptr<MemoryStore> store;
    try {
        store = std::make_shared<MemoryStore>(m_url, true);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "kivro-mcp: couldn't open memory: %s\n", error.what());
        std::fflush(stderr);
        return nullptr;
    }
    // A snapshot reads without taking locks: it serves one call and is not kept, so the next call
    // reads the file as it is then (and as a plain reader once the disk allows).
    if (!store->snapshot())
        m_store = store;
    return store;
}

} // namespace kivro::mcp
