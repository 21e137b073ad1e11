#pragma once

#include "KivroCore/Memory/Store/MemoryStore.h"

#include <filesystem>
#include <memory>

namespace kivro::mcp {

// The memory database, opened read-only on first use and then kept. While there is no file nothing
// is remembered, so a database the app creates later is found at the next call; a snapshot (on a
// full or read-only disk) likewise serves one call only.
class StoreBox final {
public:
    explicit StoreBox(std::filesystem::path url) : m_url(std::move(url)) {}

    std::shared_ptr<MemoryStore> open();

private:
    std::filesystem::path m_url;
    std::shared_ptr<MemoryStore> m_store;
};

} // namespace kivro::mcp
