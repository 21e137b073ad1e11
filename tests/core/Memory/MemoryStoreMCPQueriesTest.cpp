#include "StoreFixture.h"

#include "KivroCore/Text/Unicode.h"

using namespace kivro;
using namespace kivro::test;

class MemoryStoreMCPQueries : public StoreTest {};

TEST_F(MemoryStoreMCPQueries, FilteredSearchMatchesAppPersonAndTimeWindow) {
    auto mail = segment("Mail", "Inbox", std::nullopt, 1'000, "com.apple.mail");
    auto chat = segment("WhatsApp", "Chats", "Odile Martin", 1'000, "net.whatsapp.WhatsApp");
    chunk(mail, 1'000, "invoice from the bank");
    chunk(mail, 2'000, "invoice on the end");
    chunk(chat, 1'500, "invoice question", std::string("Odile"));
    EXPECT_TRUE(store->recall()
                    .filteredSearch("a , !", std::nullopt, std::nullopt, std::nullopt, std::nullopt, 10)
                    .empty());
    EXPECT_EQ(
        store->recall()
            .filteredSearch("invoice", std::string("mail"), std::nullopt, std::nullopt, std::nullopt, 10)
            .size(),
        2u);
    EXPECT_EQ(
        store->recall()
            .filteredSearch("invoice", std::string("whatsapp"), std::nullopt, std::nullopt, std::nullopt, 10)
            .size(),
        1u);
    EXPECT_EQ(
        store->recall()
            .filteredSearch("invoice", std::string("M_il"), std::nullopt, std::nullopt, std::nullopt, 10)
            .size(),
        2u);
    auto fromOdile = store->recall().filteredSearch("invoice", std::nullopt, std::string("martin"),
                                                    std::nullopt, std::nullopt, 10);
    ASSERT_EQ(fromOdile.size(), 1u);
    EXPECT_EQ(fromOdile[0].chat, "Odile Martin");
    EXPECT_EQ(fromOdile[0].appBundle, "");
    auto window =
        store->recall().filteredSearch("invoice", std::nullopt, std::nullopt, at(1'000), at(2'000), 10);
    EXPECT_EQ(window.size(), 2u); // the chunk at the end is left out
    for (const auto& hit : window)
        EXPECT_LT(hit.ts, at(2'000));
}

TEST_F(MemoryStoreMCPQueries, SnippetsMarkMatchesAndHoldAtMostTwentyFourTokens) {
    auto seg = segment();
    std::string text;
    for (int i = 0; i < 60; ++i)
        text += "word" + std::to_string(i) + " ";
    text += "harbour ";
    for (int i = 60; i < 120; ++i)
        text += "word" + std::to_string(i) + " ";
    chunk(seg, 1'000, text);
    auto hits =
        store->recall().filteredSearch("harbour", std::nullopt, std::nullopt, std::nullopt, std::nullopt, 10);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_NE(hits[0].snippet.find("[harbour]"), std::string::npos);
    std::size_t words = 1;
    for (char c : hits[0].snippet)
        words += c == ' ';
    EXPECT_LE(words, 24u);
    EXPECT_TRUE(hits[0].snippet.starts_with("\u2026"));
}

TEST_F(MemoryStoreMCPQueries, EqualMatchesRankNewerFirst) {
    auto seg = segment();
    auto older = chunk(seg, now - 86400 * 31, "ledger");
    auto newer = chunk(seg, now - 86400, "ledger");
    auto hits =
        store->recall().filteredSearch("ledger", std::nullopt, std::nullopt, std::nullopt, std::nullopt, 10);
    ASSERT_EQ(hits.size(), 2u);
    EXPECT_EQ(hits[0].chunkID, newer);
    EXPECT_EQ(hits[1].chunkID, older);
}

TEST_F(MemoryStoreMCPQueries, DigestPartsInDayOrderAndToleratingBadJson) {
    store->knowledge().upsertDigest({"2026-09-14", "evening", {"dinner"}, {}, at(1)});
    store->knowledge().upsertDigest({"2026-09-14", "morning", {"mail"}, {"Mail"}, at(1)});
    store->knowledge().upsertDigest({"2026-09-14", "afternoon", {"call"}, {"Zoom"}, at(1)});
    store->exec("UPDATE digests SET bullets = 'nope' WHERE part = 'afternoon'");
    auto parts = store->knowledge().digestParts("2026-09-14");
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0], (MemoryDigestPart{"morning", {"mail"}, {"Mail"}}));
    EXPECT_EQ(parts[1], (MemoryDigestPart{"afternoon", {}, {"Zoom"}}));
    EXPECT_EQ(parts[2].part, "evening");
    EXPECT_TRUE(store->knowledge().digestParts("2026-09-13").empty());
}

TEST_F(MemoryStoreMCPQueries, AnOlderFileWithoutDigestsGivesNoParts) {
    store->exec("DROP TABLE digests");
    EXPECT_TRUE(store->knowledge().digestParts("2026-09-14").empty());
    EXPECT_FALSE(store->hasTable("digests"));
    EXPECT_FALSE(store->hasTable("chunks_ts")); // an index
    EXPECT_FALSE(store->hasTable("no such table"));
    EXPECT_TRUE(store->hasTable("segments"));
}

TEST_F(MemoryStoreMCPQueries, ActivityTakesOverlappingVisitsWithText) {
    auto endedAtStart = segment("Mail", "Inbox", std::nullopt, 500);
    chunk(endedAtStart, 1'000, "ended at the start");
    auto startedAtEnd = segment("Notes", "n", std::nullopt, 2'000);
    chunk(startedAtEnd, 2'000, "started at the end");
    segment("Empty", "e", std::nullopt, 1'500);
    auto longText = segment("Slack", "general", "general", 1'200);
    for (int i = 0; i < 10; ++i)
        chunk(longText, 1'200 + i, std::string(40, 'a' + i) + "é");
    auto visits = store->recall().activity(at(1'000), at(2'000), 240, 400);
    ASSERT_EQ(visits.size(), 2u);
    EXPECT_EQ(visits[0].app, "Mail");
    EXPECT_EQ(visits[1].chat, "general");
    EXPECT_EQ(text::characterCount(visits[1].excerpt), 240u);
    EXPECT_EQ(store->recall().activity(at(1'000), at(2'000), 240, 1).size(), 1u);
}
