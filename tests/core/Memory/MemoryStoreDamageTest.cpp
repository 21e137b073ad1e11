// Damage inside an open store's file, and another file put in its place: found, told once, and
// never written over with the store's own pages.
#include "DamagedStore.h"
#include "StoreFixture.h"

#include <fstream>
#include <mutex>
#include <sqlite3.h>

using namespace kivro;
using namespace kivro::test;
namespace fs = std::filesystem;

namespace {

// What a store told, in order.
struct Told {
    std::mutex lock;
    std::vector<std::pair<MemoryStore::Trouble, std::string>> troubles;

    MemoryStore::TroubleHandler handler() {
        return [this](MemoryStore::Trouble trouble, const std::string& reason) {
            std::lock_guard guard(lock);
            troubles.emplace_back(trouble, reason);
        };
    }
    std::vector<MemoryStore::Trouble> kinds() {
        std::lock_guard guard(lock);
        std::vector<MemoryStore::Trouble> out;
        for (const auto& [kind, reason] : troubles)
            out.push_back(kind);
        return out;
    }
};

class MemoryStoreDamage : public StoreTest {
protected:
    // A store of a few dozen pages, all of it in the file.
    void fill() {
        const auto seg = segment();
        std::vector<StoreCapture::NewChunk> chunks;
        for (int i = 0; i < 1500; ++i)
            chunks.push_back({at(1'700'000'000 + i), "text", std::nullopt, false,
                              "garden watering day " + std::to_string(i) + " " +
                                  std::string(static_cast<std::size_t>(i % 90), 'w')});
        store->capture().addChunks(seg, chunks);
        store.reset();
        ASSERT_GT(fs::file_size(file()), 20 * kStorePage);
    }
};

} // namespace

TEST_F(MemoryStoreDamage, TheCheckFindsDamageAnywhereInTheFileAndTellsItOnce) {
    fill();
    const std::string sound = test::readFile(file());
    const std::int64_t pages = static_cast<std::int64_t>(sound.size()) / kStorePage;
    struct Case {
        const char* name;
        std::int64_t first;
        std::int64_t count;
    };
    for (const Case& damage : {Case{"last page", pages - 1, 1}, Case{"middle pages", pages / 2, 2},
                               Case{"the map of pages", 1, 1}}) {
        SCOPED_TRACE(damage.name);
        test::writeFile(file(), sound);
        zeroPages(file(), damage.first, damage.count);
        store = open(false); // opening reads the first page only
        Told told;
        store->setOnTrouble(told.handler());
        const auto fault = store->checkFile();
        ASSERT_TRUE(fault);
        EXPECT_NE(*fault, "ok");
        store->checkFile();
        try {
            store->recall().search("garden", 5);
        } catch (const StoreError&) {
        }
        EXPECT_EQ(told.kinds(), std::vector{MemoryStore::Trouble::damaged}) << "told once";
        store->close();
        store.reset();
        fs::remove(file().string() + "-wal");
        fs::remove(file().string() + "-shm");
    }
    test::writeFile(file(), sound);
    store = open(false);
    Told told;
    store->setOnTrouble(told.handler());
    EXPECT_EQ(store->checkFile(), std::nullopt) << "a sound file";
    EXPECT_TRUE(told.kinds().empty());
}

TEST_F(MemoryStoreDamage, AStatementMeetingDamageTellsItAlsoToAHandlerSetLater) {
    fill();
    store = open(false);
    fs::resize_file(file(), fs::file_size(file()) / 2);
    // A search reads through a connection of its own, which finds the pages gone.
    EXPECT_THROW(store->recall().search("garden", 20), StoreError);
    Told told;
    store->setOnTrouble(told.handler());
    ASSERT_EQ(told.kinds(), std::vector{MemoryStore::Trouble::damaged});
    EXPECT_EQ(told.troubles[0].second, "database disk image is malformed");
}

TEST_F(MemoryStoreDamage, AFileReplacedUnderTheStoreIsToldAndNeverGetsItsPages) {
    const fs::path restored = folder() / "restored.sqlite";
    {
        MemoryStore other(restored, false);
        const auto seg = other.capture().beginSegment("b", "Editor", "Backup", std::nullopt, std::nullopt,
                                                      at(1'600'000'000));
        const StoreCapture::NewChunk c{at(1'600'000'010), "text", std::nullopt, false, "lighthouse"};
        other.capture().addChunks(seg, std::span<const StoreCapture::NewChunk>(&c, 1));
    }
    for (const bool closed : {true, false}) {
        SCOPED_TRACE(closed ? "closed" : "quit without closing");
        for (const char* ending : {"", "-wal", "-shm"})
            fs::remove(file().string() + ending);
        fs::copy_file(restored, folder() / "copy.sqlite", fs::copy_options::overwrite_existing);
        store = open(false);
        Told told;
        store->setOnTrouble(told.handler());
        chunk(segment(), 1'700'000'000, "garden before the restore");
        EXPECT_EQ(store->recall().search("garden", 5).size(), 1u);

        fs::rename(folder() / "copy.sqlite", file());
        chunk(segment(), 1'700'000'100, "garden after the restore");
        EXPECT_EQ(told.kinds(), std::vector{MemoryStore::Trouble::replaced});
        EXPECT_THROW(store->checkFile(), StoreError) << "no connection of its own to the new file";
        if (closed)
            store->close();
        store.reset();

        EXPECT_EQ(integrity(file()), "ok");
        store = open(false);
        EXPECT_EQ(store->recall().search("lighthouse", 5).size(), 1u);
        EXPECT_TRUE(store->recall().search("garden", 5).empty()) << "none of the old file's pages";
        store.reset();
    }
}
