#pragma once

#include "KivroCore/Memory/Store/MemoryStore.h"

#include <sys/types.h>

#include <filesystem>
#include <memory>

namespace kivro::mcp {

// The memory database, opened read-only on first use and then kept while the file at its path is
// the one opened. While there is no file nothing is remembered, so a database the app creates later
// is found at the next call; a snapshot (on a full or read-only disk) likewise serves one call
// only. A file the app set aside (damaged) and replaced is let go, and the new one read.
class StoreBox final {
public:
    explicit StoreBox(std::filesystem::path url) : m_url(std::move(url)) {}

    std::shared_ptr<MemoryStore> open();

private:
    std::filesystem::path m_url;
    std::shared_ptr<MemoryStore> m_store;
    dev_t m_device = 0;
    ino_t m_inode = 0;
};

} // namespace kivro::mcp
