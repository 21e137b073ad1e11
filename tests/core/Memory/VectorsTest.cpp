#include "StoreFixture.h"

#include <algorithm>
#include <thread>

using namespace kivro;
using namespace kivro::test;

namespace {
std::string hex(std::string_view bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::span<const std::byte> asBytes(const std::string& s) {
    return std::as_bytes(std::span(s.data(), s.size()));
}
} // namespace

TEST(VectorMath, UnitVectorsAndTheStoredForm) {
    auto unit = VectorMath::normalized(std::vector<float>{3, 4});
    EXPECT_EQ(hex(VectorMath::encode(unit)), "9A99193FCDCC4C3F");
    EXPECT_EQ(VectorMath::decode(asBytes(VectorMath::encode(unit))), (std::vector<float>{0.6f, 0.8f}));
    EXPECT_EQ(VectorMath::normalized(std::vector<float>{0, 0, 0}), (std::vector<float>{0, 0, 0}));
    EXPECT_TRUE(VectorMath::normalized(std::vector<float>{}).empty());
    EXPECT_EQ(VectorMath::decode(asBytes(std::string(10, '\0'))).size(), 2u);
    EXPECT_TRUE(VectorMath::decode(asBytes(std::string(3, '\1'))).empty());
    EXPECT_EQ(VectorMath::dot(std::vector<float>{1, 0}, std::vector<float>{1, 0, 0}), 0.0f);
    EXPECT_EQ(VectorMath::dot(std::vector<float>{}, std::vector<float>{}), 0.0f);
    EXPECT_FLOAT_EQ(VectorMath::dot(std::vector<float>{0.6f, 0.8f}, std::vector<float>{0.6f, 0.8f}), 1.0f);
}

// A load reads rows holding no lock, so a row may reach the cache after the vector was removed or
// replaced: the change made meanwhile wins.
TEST(VectorCache, ChangesMadeWhileLoadingWinOverRowsReadBeforeThem) {
    VectorCache cache;
    auto has = [&](VectorKind kind, std::int64_t ref) {
        bool found = false;
        cache.snapshot()->forEach([&](VectorKind k, std::int64_t r, std::span<const float>) {
            found = found || (k == kind && r == ref);
        });
        return found;
    };
    const std::vector<float> stale{1, 0}, fresh{0, 1};
    std::lock_guard lock(cache.mutex());
    cache.beginLoad();
    cache.remove(VectorKind::chunk, std::vector<std::int64_t>{5});
    cache.put(VectorKind::entity, 6, fresh);
    cache.appendLoaded(VectorKind::chunk, 5, stale);  // read before the remove
    cache.appendLoaded(VectorKind::entity, 6, stale); // read before the put
    cache.appendLoaded(VectorKind::entity, 5, stale); // another kind: not removed
    cache.finishLoad();
    EXPECT_FALSE(has(VectorKind::chunk, 5));
    EXPECT_TRUE(has(VectorKind::entity, 5));
    cache.snapshot()->forEach([&](VectorKind kind, std::int64_t ref, std::span<const float> vec) {
        if (kind == VectorKind::entity && ref == 6)
            EXPECT_EQ(std::vector<float>(vec.begin(), vec.end()), fresh);
    });
    EXPECT_EQ(cache.count(), 2u);
    // Once loaded, a vector removed before may come back.
    cache.put(VectorKind::chunk, 5, fresh);
    EXPECT_TRUE(has(VectorKind::chunk, 5));
}

class MemoryStoreVectors : public StoreTest {};

TEST_F(MemoryStoreVectors, StoresTheNormalisedBytesAndMarksChunksDone) {
    auto seg = segment();
    auto seven = chunk(seg, 1'000, "exactly twenty chars"); // 20 characters
    auto shortOne = chunk(seg, 1'001, "nineteen characters");
    auto zero = chunk(seg, 1'002, "a chunk that gets an all-zero vector");
    auto empty = chunk(seg, 1'003, "a chunk that gets an empty vector");
    EXPECT_EQ(store->recall().chunksNeedingVectors(10),
              (std::vector<StoreRecall::ChunkText>{{seven, "exactly twenty chars"},
                                                   {zero, "a chunk that gets an all-zero vector"},
                                                   {empty, "a chunk that gets an empty vector"}}));
    store->recall().setVector(VectorKind::chunk, seven, std::vector<float>{3, 4});
    store->recall().setVector(VectorKind::chunk, zero, std::vector<float>{0, 0, 0});
    store->recall().setVector(VectorKind::chunk, empty, std::vector<float>{});
    auto statement = store->prepare("SELECT ref, hex(vec), length(vec) FROM vectors ORDER BY ref");
    ASSERT_TRUE(statement.step());
    EXPECT_EQ(statement.text(1), "9A99193FCDCC4C3F");
    ASSERT_TRUE(statement.step());
    EXPECT_EQ(statement.int64(2), 12);
    ASSERT_TRUE(statement.step());
    EXPECT_EQ(statement.int64(2), 0);
    EXPECT_FALSE(statement.isNull(2));
    EXPECT_TRUE(store->recall().chunksNeedingVectors(10).empty());
    (void)shortOne;
}

TEST_F(MemoryStoreVectors, NearestScoresKindsLengthsAndTies) {
    EXPECT_TRUE(
        store->recall().nearest(std::vector<float>{1, 0}, {VectorKind::chunk}, 10, 0).empty()); // empty store
    store->recall().setVector(VectorKind::chunk, 1, std::vector<float>{1, 0});
    store->recall().setVector(VectorKind::chunk, 2, std::vector<float>{1, 1});
    store->recall().setVector(VectorKind::chunk, 3, std::vector<float>{2, 0}); // ties with 1, stored later
    store->recall().setVector(VectorKind::chunk, 4, std::vector<float>{1});    // another length
    store->recall().setVector(VectorKind::entity, 5, std::vector<float>{1, 0});
    store->exec("INSERT INTO chunks(id, segment_id, ts, kind, text) VALUES (1, " + std::to_string(segment()) +
                ", 1, 'text', 'x'), (2, 1, 1, 'text', 'x'), (3, 1, 1, 'text', 'x'), (4, 1, 1, 'text', 'x')");
    auto hits = store->recall().nearest(std::vector<float>{5, 0}, {VectorKind::chunk}, 10, 0.48f);
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0].ref, 1);
    EXPECT_EQ(hits[1].ref, 3);
    EXPECT_EQ(hits[2].ref, 2);
    EXPECT_FLOAT_EQ(hits[2].score, 0.70710677f);
    EXPECT_EQ(store->recall().nearest(std::vector<float>{5, 0}, {VectorKind::chunk}, 1, 0.48f).size(), 1u);
    EXPECT_EQ(store->recall().nearest(std::vector<float>{5, 0}, {}, 10, -1).size(), 0u);
    auto all =
        store->recall().nearest(std::vector<float>{5, 0}, {VectorKind::chunk, VectorKind::entity}, 10, 0);
    EXPECT_EQ(all.size(), 5u); // the 1-element vector scores 0 and stays only for a bound of 0
}

TEST_F(MemoryStoreVectors, NewVectorsJoinTheCacheWithoutAReloadAndForgettingDropsThem) {
    auto seg = segment();
    auto a = chunk(seg, 1'000, "first chunk");
    auto b = chunk(seg, 1'001, "second chunk");
    store->recall().setVector(VectorKind::chunk, a, std::vector<float>{1, 0});
    EXPECT_EQ(store->recall().nearest(std::vector<float>{1, 0}, {VectorKind::chunk}, 10, 0.5f).size(), 1u);
    // A row written behind the store's back is not seen while the cache stays loaded...
    store->exec("INSERT INTO vectors(kind, ref, vec) VALUES ('chunk', " + std::to_string(b) +
                ", x'0000803F00000000')");
    EXPECT_EQ(store->recall().nearest(std::vector<float>{1, 0}, {VectorKind::chunk}, 10, 0.5f).size(), 1u);
    // ...while one written through the store joins the cache at once.
    auto c = chunk(seg, 1'002, "third chunk");
    store->recall().setVector(VectorKind::chunk, c, std::vector<float>{2, 0});
    EXPECT_EQ(store->recall().nearest(std::vector<float>{1, 0}, {VectorKind::chunk}, 10, 0.5f).size(), 2u);
    // Replacing a vector reloads the cache from the table.
    store->recall().setVector(VectorKind::chunk, a, std::vector<float>{0, 1});
    auto hits = store->recall().nearest(std::vector<float>{1, 0}, {VectorKind::chunk}, 10, 0.5f);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].ref, b);
    store->forgetSegment(seg);
    EXPECT_TRUE(store->recall().nearest(std::vector<float>{1, 0}, {VectorKind::chunk}, 10, 0).empty());
    EXPECT_EQ(store->scalarInt("SELECT count(*) FROM vectors"), 0);
}

TEST_F(MemoryStoreVectors, LoadingPurgesVectorsOfDeletedChunks) {
    auto seg = segment();
    auto a = chunk(seg, 1'000, "kept chunk");
    store->recall().setVector(VectorKind::chunk, a, std::vector<float>{1, 0});
    store->recall().setVector(VectorKind::chunk, 999, std::vector<float>{1, 0});
    store->recall().setVector(VectorKind::todo, 999, std::vector<float>{1, 0});
    store->exec("UPDATE vectors SET kind = 'mystery' WHERE kind = 'todo'");
    auto fresh = open(false);
    auto hits = fresh->recall().nearest(std::vector<float>{1, 0}, {VectorKind::chunk}, 10, 0.5f);
    ASSERT_EQ(hits.size(), 2u); // the unknown kind reads as a chunk vector
    EXPECT_EQ(fresh->scalarInt("SELECT count(*) FROM vectors WHERE ref = 999"), 1);
    EXPECT_THROW(open(true)->recall().nearest(std::vector<float>{1, 0}, {VectorKind::chunk}, 1, 0),
                 StoreError);
}

TEST_F(MemoryStoreVectors, BlobsOfOddLengthsDecodeTheirWholeElements) {
    store->exec(
        "INSERT INTO vectors(kind, ref, vec) VALUES ('entity', 1, x'0000803F0000'), ('entity', 2, x'')");
    auto hits = store->recall().nearest(std::vector<float>{1}, {VectorKind::entity}, 10, -2);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_FLOAT_EQ(hits[0].score, 1.0f);
    EXPECT_FLOAT_EQ(hits[1].score, 0.0f);
}

TEST_F(MemoryStoreVectors, HitsComeInTheOrderOfTheIds) {
    auto seg = segment();
    std::vector<std::int64_t> ids;
    for (int i = 0; i < 10; ++i)
        ids.push_back(chunk(seg, 1'000 + i, "chunk " + std::to_string(i)));
    auto hits = store->recall().hits(std::vector<std::int64_t>{ids[8], ids[2], ids[8], 100'000});
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0].chunkID, ids[8]);
    EXPECT_EQ(hits[1].chunkID, ids[2]);
    EXPECT_EQ(hits[2].snippet, "chunk 8");
    EXPECT_TRUE(store->recall().hits({}).empty());
}

TEST_F(MemoryStoreVectors, SearchesWhileVectorsAreWrittenOnAnotherThread) {
    std::thread writer([&] {
        for (int i = 1; i <= 2000; ++i)
            store->recall().setVector(VectorKind::entity, i, std::vector<float>{1, float(i % 7)});
    });
    std::size_t last = 0;
    for (int round = 0; round < 200; ++round) {
        auto hits = store->recall().nearest(std::vector<float>{1, 0}, {VectorKind::entity}, 5000, -1);
        EXPECT_GE(hits.size(), last); // vectors only ever join
        last = hits.size();
    }
    writer.join();
    EXPECT_EQ(store->recall().nearest(std::vector<float>{1, 0}, {VectorKind::entity}, 5000, -1).size(),
              2000u);
}

TEST_F(MemoryStoreVectors, ForgettingDropsOnlyTheForgottenVectorsFromALoadedCache) {
    auto lost = segment();
    auto kept = segment("Mail", "Inbox");
    auto a = chunk(lost, 1'000, "forgotten chunk");
    auto b = chunk(kept, 1'001, "kept chunk");
    auto c = chunk(kept, 1'002, "written behind the store's back");
    store->recall().setVector(VectorKind::chunk, a, std::vector<float>{1, 0});
    store->recall().setVector(VectorKind::chunk, b, std::vector<float>{1, 0});
    store->recall().setVector(VectorKind::entity, a, std::vector<float>{1, 0}); // same ref, another kind
    EXPECT_EQ(store->recall()
                  .nearest(std::vector<float>{1, 0}, {VectorKind::chunk, VectorKind::entity}, 10, 0.5f)
                  .size(),
              3u);
    store->exec("INSERT INTO vectors(kind, ref, vec) VALUES ('chunk', " + std::to_string(c) +
                ", x'0000803F00000000')");
    store->forgetSegment(lost);
    // No reload: the row written behind the store's back stays unseen.
    auto hits =
        store->recall().nearest(std::vector<float>{1, 0}, {VectorKind::chunk, VectorKind::entity}, 10, 0.5f);
    EXPECT_EQ(hits, (std::vector<VectorHit>{{VectorKind::chunk, b, 1.0f}, {VectorKind::entity, a, 1.0f}}));
    EXPECT_EQ(
        store->scalarInt("SELECT count(*) FROM vectors WHERE kind = 'chunk' AND ref = " + std::to_string(a)),
        0);
}

TEST_F(MemoryStoreVectors, LoadsInStepsWhileVectorsAreWrittenAndForgotten) {
    // Enough rows for several load steps; every third segment is forgotten while the first search
    // loads, and new vectors arrive meanwhile. The result must match a fresh load of the table.
    std::vector<std::int64_t> segments;
    for (int s = 0; s < 60; ++s)
        segments.push_back(segment("Slack", "s" + std::to_string(s)));
    store->exec("BEGIN");
    for (int s = 0; s < 60; ++s) {
        for (int i = 0; i < 100; ++i) {
            store
                ->prepare(
                    "INSERT INTO chunks(segment_id, ts, kind, text) VALUES (?, ?, 'text', 'chunk text')",
                    {segments[std::size_t(s)], double(1'000 + s * 100 + i)})
                .run();
            auto id = store->scalarInt("SELECT last_insert_rowid()");
            auto blob =
                VectorMath::encode(VectorMath::normalized(std::vector<float>{1, float(id % 13) / 13.0f}));
            store
                ->prepare("INSERT INTO vectors(kind, ref, vec) VALUES ('chunk', ?, ?)",
                          {id, sqlite::Blob{blob.data(), blob.size()}})
                .run();
        }
    }
    store->exec("COMMIT");
    std::thread writer([&] {
        for (std::size_t s = 0; s < segments.size(); s += 3)
            store->forgetSegment(segments[s]);
        for (int i = 1; i <= 500; ++i)
            store->recall().setVector(VectorKind::entity, i, std::vector<float>{1, float(i % 5)});
    });
    auto all = [](MemoryStore& s) {
        return s.recall().nearest(std::vector<float>{1, 0}, {VectorKind::chunk, VectorKind::entity}, -1, -1);
    };
    auto during = all(*store);
    writer.join();
    EXPECT_LE(during.size(), 6'500u);
    auto after = all(*store);
    auto fresh = all(*open(false));
    EXPECT_EQ(after.size(), 4'000u + 500u);
    auto byKey = [](std::vector<VectorHit> hits) {
        std::ranges::sort(hits, [](const VectorHit& x, const VectorHit& y) {
            return std::pair(x.kind, x.ref) < std::pair(y.kind, y.ref);
        });
        return hits;
    };
    EXPECT_EQ(byKey(after), byKey(fresh));
}
