// Feeds arbitrary bytes as the file "memory.sqlite" to the memory store, as a damaged disk or
// another program may leave it: opened read-only (as kivro-mcp opens it) and read-write (as the
// app does), then checked and searched. Every failure is a StoreError; none is a crash, and what
// the check finds is told as damage.
#include "FuzzCheck.h"

#include "KivroCore/Memory/Store/MemoryStore.h"

#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

void firstUse(kivro::MemoryStore& store) {
    using namespace kivro;
    bool toldDamage = false;
    store.setOnTrouble([&](MemoryStore::Trouble trouble, const std::string&) {
        toldDamage = toldDamage || trouble == MemoryStore::Trouble::damaged;
    });
    try {
        if (store.checkFile())
            FUZZ_CHECK(toldDamage);
    } catch (const StoreError&) {
    }
    try {
        store.recall().search("garden", 5);
    } catch (const StoreError&) {
    }
    try {
        store.stats();
    } catch (const StoreError&) {
    }
    store.setOnTrouble(nullptr);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kivro;
    const std::filesystem::path file = fuzz::scratchFolder() / "memory.sqlite";
    for (const bool readOnly : {true, false}) {
        for (const char* ending : {"", "-wal", "-shm"}) {
            std::error_code ec;
            std::filesystem::remove(file.string() + ending, ec);
        }
        {
            std::ofstream out(file, std::ios::binary);
            out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        }
        try {
            MemoryStore store(file, readOnly);
            firstUse(store);
        } catch (const StoreError& error) {
            if (error.kind() == StoreError::Kind::Open)
                FUZZ_CHECK(error.code() != 0);
        }
    }
    return 0;
}
