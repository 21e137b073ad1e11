// The knowledge pass over a real memory store file: the harvest of senders in batches of a thousand
// chunks behind a watermark, the entity inbox, and what each batch writes to the disk.
#include "Kivro/Memory/KnowledgeCenter.h"

#include "TestEnv.h"

#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <set>
#include <thread>

using namespace kivro;
using namespace kivro::test;
using Json = nlohmann::json;

namespace {

constexpr double kNow = 1767605400; // 2026-01-05 09:30 UTC

TimePoint at(double unixSeconds) {
    return dates::fromUnixSeconds(unixSeconds);
}

class KnowledgeCenterTest : public ::testing::Test {
protected:
    void SetUp() override {
        file = makeTempDir("knowledge") / "memory.sqlite";
        store = open();
        segment = store->capture().beginSegment("com.tinyspeck.slackmacgap", "Slack", "general", std::nullopt,
                                                std::string("general"), at(kNow - 86400));
    }

    std::shared_ptr<MemoryStore> open() {
        return std::make_shared<MemoryStore>(file, false, [this] {
            std::lock_guard guard(threadsLock);
            clockThreads.insert(std::this_thread::get_id());
            return at(kNow);
        });
    }

    // `count` messages from `senders` people in turn, at `time(i)`, each one its own capture.
    std::vector<std::int64_t> capture(int count, int senders, const std::function<double(int)>& time) {
        std::vector<StoreCapture::NewChunk> chunks;
        for (int i = 0; i < count; ++i)
            chunks.push_back({at(time(i)), "message", "Person " + std::to_string(i % senders), false,
                              "message " + std::to_string(i)});
        store->capture().addChunks(segment, chunks);
        std::vector<std::int64_t> ids;
        auto rows = store->prepare("SELECT id FROM chunks ORDER BY ts, id");
        while (rows.step())
            ids.push_back(rows.int64(0));
        return ids;
    }

    std::int64_t count(const std::string& sql) { return store->scalarInt(sql); }

    static void harvest(MemoryStore& store) { KnowledgeCenter::harvestSenders(store, {"you"}); }

    std::filesystem::path file;
    std::shared_ptr<MemoryStore> store;
    std::int64_t segment = 0;
    std::mutex threadsLock;
    std::set<std::thread::id> clockThreads;
};

} // namespace

TEST_F(KnowledgeCenterTest, theWatermarkMovesByAThousandChunks) {
    const auto ids = capture(2500, 5, [](int i) { return kNow - 3600 + i; });
    for (std::size_t harvested : {1000u, 2000u, 2500u, 2500u}) {
        harvest(*store);
        const auto kept = store->cursor(KnowledgeCenter::kWatermarkKey);
        ASSERT_TRUE(kept) << harvested;
        EXPECT_EQ(kept->id, ids[harvested - 1]) << harvested;
        EXPECT_EQ(dates::unixSeconds(kept->ts), kNow - 3600 + double(harvested - 1)) << harvested;
        EXPECT_EQ(count("SELECT count(*) FROM mentions"), std::int64_t(harvested)) << "one mention a chunk";
    }
    EXPECT_EQ(count("SELECT count(*) FROM entities WHERE type = 'person'"), 5);
}

TEST_F(KnowledgeCenterTest, chunksSharingOneTimeAreAllHarvested) {
    // Far more chunks at one time than a pass reads: the id in the watermark tells where it stopped.
    capture(1500, 3, [](int) { return kNow - 60; });
    harvest(*store);
    EXPECT_EQ(count("SELECT count(*) FROM mentions"), 1000);
    harvest(*store);
    EXPECT_EQ(count("SELECT count(DISTINCT chunk_id) FROM mentions"), 1500);
    EXPECT_EQ(count("SELECT count(*) FROM chunks c WHERE NOT EXISTS "
                    "(SELECT 1 FROM mentions m WHERE m.chunk_id = c.id)"),
              0);
}

TEST_F(KnowledgeCenterTest, aBatchReachesTheDiskOnce) {
    capture(1000, 40, [](int i) { return kNow - 3600 + i; });
    for (int i = 0; i < 50; ++i)
        store->knowledge().addToEntityInbox(
            Json{{"entities", Json::array({{{"name", "Project " + std::to_string(i)}, {"type", "project"}}})},
                 {"facts", Json::array({{{"entity", "Project " + std::to_string(i)},
                                         {"key", "status"},
                                         {"value", "on track"}}})}}
                .dump(),
            at(kNow));
    // Every commit appends the pages it changed to the write-ahead log; nothing empties the log in
    // between, so its frames count what the pass wrote.
    store->exec("PRAGMA wal_autocheckpoint=0; PRAGMA wal_checkpoint(TRUNCATE)");
    auto logFrames = [&] {
        auto row = store->prepare("PRAGMA wal_checkpoint(PASSIVE)");
        return row.step() ? row.int64(1) : -1;
    };
    harvest(*store);
    EXPECT_EQ(count("SELECT count(*) FROM mentions"), 1000);
    const std::int64_t harvestFrames = logFrames();
    // A thousand commits of a mention and its person each would write thousands of pages.
    EXPECT_LT(harvestFrames, 100) << "the harvest of 1000 chunks wrote " << harvestFrames << " pages";

    store->exec("PRAGMA wal_checkpoint(TRUNCATE)");
    KnowledgeCenter::drainInbox(*store, at(kNow));
    EXPECT_EQ(count("SELECT count(*) FROM entities WHERE type = 'project'"), 50);
    EXPECT_EQ(count("SELECT count(*) FROM facts"), 50);
    EXPECT_EQ(count("SELECT count(*) FROM entity_inbox"), 0);
    const std::int64_t drainFrames = logFrames();
    EXPECT_LT(drainFrames, 50) << "draining 50 inbox rows wrote " << drainFrames << " pages";
}

TEST_F(KnowledgeCenterTest, aFailingBatchKeepsNothingAndTheNextPassRedoesIt) {
    capture(30, 3, [](int i) { return kNow - 3600 + i; });
    // The watermark cannot be written: the people and mentions before it go too.
    store->exec(
        "CREATE TRIGGER no_watermark BEFORE INSERT ON state BEGIN SELECT RAISE(ABORT, 'read-only'); END");
    harvest(*store);
    EXPECT_EQ(count("SELECT count(*) FROM mentions"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM entities"), 0);
    EXPECT_FALSE(store->cursor(KnowledgeCenter::kWatermarkKey));

    store->exec("DROP TRIGGER no_watermark");
    harvest(*store);
    EXPECT_EQ(count("SELECT count(*) FROM mentions"), 30);
    EXPECT_EQ(count("SELECT count(*) FROM entities"), 3);
}

TEST_F(KnowledgeCenterTest, aPassRunsOnTheWorkerAndKeepsItsStore) {
    capture(20, 2, [](int i) { return kNow - 3600 + i; });
    std::shared_ptr<MemoryStore> memory = store; // what Memory has open; absent once it is off
    store.reset();
    KnowledgeCenter knowledge(
        {.store = [&] { return memory; }, .myNames = {}, .now = [] { return at(kNow); }});
    bool finished = false;
    QObject::connect(&knowledge, &KnowledgeCenter::passFinished, [&] { finished = true; });
    std::weak_ptr<MemoryStore> watched = memory;
    {
        std::lock_guard guard(threadsLock);
        clockThreads.clear();
    }

    knowledge.process();
    EXPECT_TRUE(knowledge.running());
    memory.reset(); // Memory switched off while the pass runs
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }, 20000));
    EXPECT_FALSE(knowledge.running());
    {
        std::lock_guard guard(threadsLock);
        EXPECT_FALSE(clockThreads.empty()) << "the pass read its merge suggestions";
        EXPECT_FALSE(clockThreads.contains(std::this_thread::get_id()))
            << "the store was used on the GUI thread";
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return watched.expired(); }, 5000)) << "the pass lets go of the store";

    knowledge.process();
    EXPECT_FALSE(knowledge.running()) << "no pass while Memory is off";

    store = open();
    EXPECT_EQ(count("SELECT count(*) FROM mentions"), 20) << "the pass finished on the store it held";
    EXPECT_EQ(count("SELECT count(*) FROM entities WHERE type = 'person'"), 2);
}
