#include "StoreFixture.h"

#include "KivroCore/Text/Unicode.h"

using namespace kivro;
using namespace kivro::test;

class MemoryStoreDigests : public StoreTest {};

TEST_F(MemoryStoreDigests, SegmentsOverlappingTheWindowWithTheirExcerpts) {
    auto before = segment("Mail", "Inbox", std::nullopt, 900);
    chunk(before, 1'000, "ended exactly at the start");
    auto inside = segment("Slack", "general", "general", 1'500);
    chunk(inside, 1'500, "first");
    chunk(inside, 1'600, "second");
    auto after = segment("Notes", "n", std::nullopt, 2'000);
    chunk(after, 2'000, "started exactly at the end");
    segment("Empty", "no chunks", std::nullopt, 1'200);

    auto summaries = store->recall().segments(at(1'000), at(2'000), 140, 10);
    ASSERT_EQ(summaries.size(), 2u);
    EXPECT_EQ(summaries[0].id, before);
    EXPECT_EQ(summaries[1].id, inside);
    EXPECT_EQ(summaries[1].chunks, 2);
    EXPECT_EQ(summaries[1].chat, "general");
    EXPECT_EQ(summaries[1].appBundle, "com.tinyspeck.slackmacgap");
    EXPECT_EQ(summaries[1].started, at(1'500));
    EXPECT_EQ(summaries[1].ended, at(1'600));
    EXPECT_EQ(summaries[1].excerpt.size(), std::string("first / second").size());
    EXPECT_DOUBLE_EQ(summaries[1].minutes(), 100.0 / 60.0);
    EXPECT_EQ(store->recall().segments(at(1'000), at(2'000), 140, 1).size(), 1u);
}

TEST_F(MemoryStoreDigests, ExcerptsCountCharactersNotBytes) {
    auto seg = segment("Notes", "n", std::nullopt, 1'000);
    chunk(seg, 1'000, std::string(100, 'a') + "ééééééééééééééééééééééééééééééééééééééééééééééééééé");
    auto summaries = store->recall().segments(at(0), at(5'000), 140, 10);
    ASSERT_EQ(summaries.size(), 1u);
    EXPECT_EQ(text::characterCount(summaries[0].excerpt), 140u);
}

TEST(SegmentSummary, CountsAtLeastOneMinute) {
    SegmentSummary shortVisit;
    shortVisit.ended = at(20);
    SegmentSummary longVisit;
    longVisit.ended = at(90 * 60);
    EXPECT_DOUBLE_EQ(shortVisit.minutes(), 1.0);
    EXPECT_DOUBLE_EQ(longVisit.minutes(), 90.0);
}

TEST_F(MemoryStoreDigests, DigestsReplaceAndComeNewestDayFirstInPartOrder) {
    store->knowledge().upsertDigest({"2026-03-09", "evening", {"wrote the plan"}, {"Notes"}, at(1)});
    store->knowledge().upsertDigest({"2026-03-10", "evening", {"dinner"}, {}, at(2)});
    store->knowledge().upsertDigest({"2026-03-10", "morning", {"first", "draft"}, {"Mail", "Slack"}, at(3)});
    store->knowledge().upsertDigest({"2026-03-10", "afternoon", {"call"}, {"Zoom"}, at(4)});
    store->knowledge().upsertDigest({"2026-03-10", "morning", {"replaced"}, {"Mail"}, at(5)});
    store->knowledge().upsertDigest({"2026-03-08", "morning", {"too old"}, {}, at(6)});
    auto digests = store->knowledge().digests("2026-03-09");
    ASSERT_EQ(digests.size(), 4u);
    EXPECT_EQ(digests[0], (DayDigest{"2026-03-10", "morning", {"replaced"}, {"Mail"}, at(5)}));
    EXPECT_EQ(digests[1].part, "afternoon");
    EXPECT_EQ(digests[2].part, "evening");
    EXPECT_EQ(digests[3].day, "2026-03-09");
    EXPECT_TRUE(store->knowledge().hasDigest("2026-03-08"));
    EXPECT_FALSE(store->knowledge().hasDigest("2026-03-07"));
}

TEST_F(MemoryStoreDigests, UnreadableJsonGivesEmptyLists) {
    store->exec("INSERT INTO digests VALUES ('2026-03-10', 'morning', 'not json', '[\"Mail\"]', 1)");
    store->exec("INSERT INTO digests VALUES ('2026-03-10', 'evening', '[1, 2]', '{}', 1)");
    auto digests = store->knowledge().digests("2026-03-10");
    ASSERT_EQ(digests.size(), 2u);
    EXPECT_TRUE(digests[0].bullets.empty());
    EXPECT_EQ(digests[0].apps, std::vector<std::string>{"Mail"});
    EXPECT_TRUE(digests[1].bullets.empty());
    EXPECT_TRUE(digests[1].apps.empty());
}

TEST_F(MemoryStoreDigests, HasDigestAnswersFalseOnABrokenDatabase) {
    store->exec("DROP TABLE digests");
    EXPECT_FALSE(store->knowledge().hasDigest("2026-03-10"));
}

TEST_F(MemoryStoreDigests, ForgettingASegmentTakesItsTextAndVectorsOnly) {
    auto lost = segment();
    auto kept = segment("Mail", "Inbox");
    auto lostChunk = chunk(lost, 1'000, "goes away");
    auto keptChunk = chunk(kept, 1'001, "stays here");
    store->recall().setVector(VectorKind::chunk, lostChunk, std::vector<float>{1, 0});
    store->recall().setVector(VectorKind::chunk, keptChunk, std::vector<float>{0, 1});
    store->knowledge().upsertDigest({"2026-03-10", "morning", {"built from it"}, {}, at(1)});
    store->forgetSegment(lost);
    store->forgetSegment(99'999); // names nothing: no error
    EXPECT_TRUE(store->recall().search("goes", 10).empty());
    EXPECT_EQ(store->recall().search("stays", 10).size(), 1u);
    EXPECT_EQ(store->scalarInt("SELECT count(*) FROM vectors"), 1);
    EXPECT_TRUE(store->knowledge().hasDigest("2026-03-10"));
}
