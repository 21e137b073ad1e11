#pragma once

#include "KivroCore/Memory/Store/MemoryStore.h"

#include <sys/types.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>

namespace kivro::mcp {

// The memory database, opened read-only on first use and then kept while the file at its path is
// the one opened. While there is no file nothing is remembered, so a database the app creates later
// is found at the next call; a snapshot (on a full or read-only disk) likewise serves one call
// only. A file the app set aside (damaged) and replaced is let go, and the new one read; so is a
// file found damaged or cut shorter, which the app sets aside once it meets the damage itself:
// until then each call opens it again and tells what is wrong.
class StoreBox final {
public:
    // `tellApp` passes damage met here on to the app, which checks the file and sets it aside.
    explicit StoreBox(std::filesystem::path url, std::function<void()> tellApp = {})
        : m_url(std::move(url)), m_tellApp(std::move(tellApp)) {}

    // Nothing while there is no file; throws, with words for the AI app, when there is one that
    // cannot be read (not a database, a folder, not readable).
    std::shared_ptr<MemoryStore> open();

private:
    std::filesystem::path m_url;
    std::function<void()> m_tellApp;
    std::shared_ptr<MemoryStore> m_store;
    std::shared_ptr<std::atomic<bool>> m_damaged;
    dev_t m_device = 0;
    ino_t m_inode = 0;
    off_t m_size = 0;
};

} // namespace kivro::mcp
