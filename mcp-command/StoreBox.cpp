#include "StoreBox.h"

#include <sys/stat.h>

#include <cstdio>

namespace kivro::mcp {

std::shared_ptr<MemoryStore> StoreBox::open() {
    struct stat st {};
    const bool present = ::stat(m_url.c_str(), &st) == 0;
    if (m_store && present && st.st_dev == m_device && st.st_ino == m_inode)
        return m_store;
    m_store.reset();
    if (!present)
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
    if (!store->snapshot()) {
        m_store = store;
        m_device = st.st_dev;
        m_inode = st.st_ino;
    }
    return store;
}

} // namespace kivro::mcp
