#include "StoreFixture.h"

#include <set>

using namespace kivro;
using namespace kivro::test;
using Cursor = ChunkCursor;

namespace {

class ChunkCursorTest : public StoreTest {
protected:
    // `count` chunks of one segment, all captured at `ts`; returns their ids in insertion order.
    std::vector<std::int64_t> sameTime(int count, double ts) {
        std::vector<StoreCapture::NewChunk> batch;
        for (int i = 0; i < count; ++i)
            batch.push_back({at(ts), "text", std::nullopt, false, "line " + std::to_string(i)});
        store->capture().addChunks(segment(), batch);
        auto statement = store->prepare("SELECT id FROM chunks WHERE ts = ? ORDER BY id", {ts});
        std::vector<std::int64_t> ids;
        while (statement.step())
            ids.push_back(statement.int64(0));
        return ids;
    }
};

TEST_F(ChunkCursorTest, ChunksSharingATimeAreEachReadOnceAcrossReads) {
    chunk(segment(), 1'700'000'000, "before");
    auto ids = sameTime(450, 1'700'000'100);
    chunk(segment(), 1'700'000'200, "after");

    // The strict time rule loses what the first read's limit cut off.
    auto strict = store->recall().chunks(at(1'700'000'050), 400);
    ASSERT_EQ(strict.size(), 400u);
    EXPECT_TRUE(store->recall().chunks(strict.back().ts, 400).size() == 1u) << "only the later chunk";

    std::multiset<std::int64_t> seen;
    Cursor cursor{at(1'700'000'050), std::nullopt};
    for (int run = 0; run < 2; ++run) {
        auto read = store->recall().chunks(cursor, 400);
        ASSERT_FALSE(read.empty());
        for (const auto& hit : read)
            seen.insert(hit.chunkID);
        cursor = {read.back().ts, read.back().chunkID};
        store->setCursor("extractWatermark", cursor);
        cursor = store->cursor("extractWatermark").value();
    }
    for (std::int64_t id : ids)
        EXPECT_EQ(seen.count(id), 1u) << id;
    EXPECT_EQ(seen.size(), 451u) << "the 450 and the later chunk, each once";
    EXPECT_TRUE(store->recall().chunks(cursor, 400).empty());
}

TEST_F(ChunkCursorTest, ReadsInTimeThenIdOrder) {
    auto first = chunk(segment(), 1'700'000'300, "late");
    auto second = chunk(segment(), 1'700'000'100, "early");
    auto third = chunk(segment(), 1'700'000'100, "early too");
    std::vector<std::int64_t> order;
    for (const auto& hit : store->recall().chunks(Cursor{at(0), 0}, 10))
        order.push_back(hit.chunkID);
    EXPECT_EQ(order, (std::vector{second, third, first}));
    auto after = store->recall().chunks(Cursor{at(1'700'000'100), second}, 10);
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0].chunkID, third);
    EXPECT_EQ(after[0].snippet, "early too");
}

TEST_F(ChunkCursorTest, KeepsTheTimeAsDecimalTextBesideItsId) {
    EXPECT_FALSE(store->cursor("extractWatermark"));
    store->setCursor("extractWatermark", Cursor{at(1767604200.25), 42});
    EXPECT_EQ(store->state("extractWatermark"), "1767604200.25");
    EXPECT_EQ(store->state("extractWatermarkID"), "42");
    EXPECT_EQ(store->cursor("extractWatermark"), (Cursor{at(1767604200.25), 42}));

    const double awkward = 1767604200.1 + 1e-6;
    store->setCursor("extractWatermark", Cursor{at(awkward), std::nullopt});
    EXPECT_FALSE(store->state("extractWatermarkID")) << "an id of another time would skip chunks";
    EXPECT_EQ(dates::unixSeconds(store->cursor("extractWatermark")->ts), awkward) << "reads back exactly";

    struct Case {
        const char* time;
        const char* id;
        std::optional<Cursor> expected;
    };
    const Case cases[] = {
        {"1700000000", nullptr, Cursor{at(1'700'000'000), std::nullopt}},
        {"1700000000", "7", Cursor{at(1'700'000'000), 7}},
        {"1700000000", "7x", Cursor{at(1'700'000'000), std::nullopt}},
        {"1700000000", "99999999999999999999", Cursor{at(1'700'000'000), std::nullopt}},
        {"yesterday", "7", std::nullopt},
        {"nan", nullptr, std::nullopt},
        {"1700000000 ", nullptr, std::nullopt},
        {"", nullptr, std::nullopt},
    };
    for (const Case& c : cases) {
        store->exec("DELETE FROM state");
        store->setState("kbWatermark", c.time);
        if (c.id)
            store->setState("kbWatermarkID", c.id);
        EXPECT_EQ(store->cursor("kbWatermark"), c.expected) << c.time << " / " << (c.id ? c.id : "-");
    }
}

} // namespace
