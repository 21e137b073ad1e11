#include "StoreBox.h"

#include <sys/stat.h>

#include <cstdio>
#include <stdexcept>

namespace kivro::mcp {

std::shared_ptr<MemoryStore> StoreBox::open() {
    struct stat st {};
    const bool present = ::stat(m_url.c_str(), &st) == 0;
    // A file cut shorter under a reader would fault its mapped pages: it is read afresh.
    if (m_store && present && st.st_dev == m_device && st.st_ino == m_inode && st.st_size >= m_size &&
        !*m_damaged) {
        m_size = st.st_size;
        return m_store;
    }
    m_store.reset();
    if (!present)
        return nullptr;
    std::shared_ptr<MemoryStore> store;
    try {
        if (S_ISDIR(st.st_mode))
            throw std::runtime_error(m_url.string() + " is a folder, not a database file");
        store = std::make_shared<MemoryStore>(m_url, true);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "kivro-mcp: couldn't open memory: %s\n", error.what());
        std::fflush(stderr);
        if (const auto* storeError = dynamic_cast<const StoreError*>(&error);
            storeError && MemoryStore::isDamage(*storeError) && m_tellApp)
            m_tellApp();
        // Memory is on, as the file shows: the AI app hears why it cannot be read.
        throw std::runtime_error(error.what());
    }
    // A snapshot reads without taking locks: it serves one call and is not kept, so the next call
    // reads the file as it is then (and as a plain reader once the disk allows).
    if (!store->snapshot()) {
        auto damaged = std::make_shared<std::atomic<bool>>(false);
        store->setOnTrouble([damaged, tellApp = m_tellApp](MemoryStore::Trouble, const std::string& reason) {
            if (damaged->exchange(true))
                return;
            std::fprintf(stderr, "kivro-mcp: memory is damaged: %s\n", reason.c_str());
            std::fflush(stderr);
            if (tellApp)
                tellApp();
        });
        m_store = store;
        m_damaged = damaged;
        m_device = st.st_dev;
        m_inode = st.st_ino;
        m_size = st.st_size;
    }
    return store;
}

} // namespace kivro::mcp
