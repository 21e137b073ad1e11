#include "StoreFixture.h"

#include <nlohmann/json.hpp>

using namespace kivro;
using namespace kivro::test;

class MemoryStoreMerges : public StoreTest {
protected:
    std::int64_t person(const std::string& name, std::vector<std::string> aliases = {},
                        std::vector<EntityIdentifier> identifiers = {}) {
        return *store->knowledge().upsertEntity(EntityType::person, name, aliases, identifiers, std::nullopt,
                                                std::nullopt, std::nullopt, at(1'000));
    }

    std::vector<std::int64_t> aliasOwners(const std::string& norm) {
        auto statement =
            store->prepare("SELECT entity_id FROM aliases WHERE norm = ? ORDER BY entity_id", {norm});
        std::vector<std::int64_t> out;
        while (statement.step())
            out.push_back(statement.int64(0));
        return out;
    }
};

TEST_F(MemoryStoreMerges, MergeAndUndoMoveAliasesAndMentionsBack) {
    auto seg = segment();
    auto keep = person("Anna Smith");
    auto remove = person("Anna", {"Anna Smith", "Annie"});
    auto c1 = chunk(seg, 1'000, "one");
    auto c2 = chunk(seg, 1'001, "two");
    store->knowledge().addMention(remove, c1, "sender", at(1'000), "Slack");
    store->knowledge().addMention(remove, c2, "sender", at(1'001), "Slack");
    store->knowledge().addMention(keep, c2, "sender", at(1'001), "Slack"); // collides

    auto log = store->knowledge().merge(keep, remove);
    EXPECT_EQ(store->knowledge().entityDetail(remove), std::nullopt);
    EXPECT_EQ(aliasOwners("anna smith"), std::vector<std::int64_t>{keep});
    EXPECT_EQ(aliasOwners("annie"), std::vector<std::int64_t>{keep});
    EXPECT_EQ(store->knowledge().entityDetail(keep)->recent.size(), 2u);
    auto snapshot = nlohmann::json::parse([&] {
        auto s = store->prepare("SELECT snapshot FROM merge_log WHERE id = ?", {log});
        s.step();
        return s.text(0);
    }());
    EXPECT_EQ(snapshot["entity"].size(), 11u);
    EXPECT_EQ(snapshot["entity"][2], "Anna");
    EXPECT_EQ(snapshot["aliases"].size(), 3u);
    EXPECT_EQ(snapshot["mentions"].size(), 2u);
    EXPECT_EQ(store->knowledge().mergeSuggestions(10).size(), 0u); // the pair is 'merged'

    store->knowledge().undoMerge(log);
    auto restored = store->knowledge().entityDetail(remove);
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->summary.name, "Anna");
    EXPECT_EQ(aliasOwners("anna smith"), std::vector<std::int64_t>{remove});
    EXPECT_EQ(aliasOwners("annie"), std::vector<std::int64_t>{remove});
    EXPECT_EQ(restored->recent.size(), 2u);
    EXPECT_EQ(store->scalarInt("SELECT count(*) FROM merge_log"), 0);
    EXPECT_EQ(store->scalarInt("SELECT count(*) FROM merge_suggestions WHERE status = 'rejected'"), 1);
    EXPECT_TRUE(store->knowledge().mergeSuggestions(10).empty());
    store->knowledge().undoMerge(log); // a second undo does nothing
    store->knowledge().undoMerge(4242);
}

TEST_F(MemoryStoreMerges, CollidingRelationsStayWithTheRemovedEntity) {
    auto keep = person("Kim Lee");
    auto remove = person("Kim");
    auto org = *store->knowledge().upsertEntity(EntityType::org, "Acme", {}, {}, std::nullopt, std::nullopt,
                                                std::nullopt, at(1));
    store->knowledge().addRelation(keep, org, "works_at", std::nullopt);
    for (int i = 0; i < 3; ++i)
        store->knowledge().addRelation(remove, org, "works_at", std::nullopt);
    store->knowledge().addRelation(remove, keep, "knows", std::nullopt);
    auto log = store->knowledge().merge(keep, remove);
    EXPECT_EQ(store->scalarInt("SELECT weight FROM relations WHERE a = " + std::to_string(keep) +
                               " AND kind = 'works_at'"),
              1);
    EXPECT_EQ(store->scalarInt("SELECT weight FROM relations WHERE a = " + std::to_string(remove)), 3);
    EXPECT_EQ(store->scalarInt("SELECT count(*) FROM relations WHERE a = b"), 0);
    store->knowledge().undoMerge(log);
    auto related = store->knowledge().entityDetail(remove)->related;
    ASSERT_EQ(related.size(), 1u);
    EXPECT_EQ(related[0].entity.id, org);
}

TEST_F(MemoryStoreMerges, IdentifiersFollowTheMergeAndTheUndo) {
    auto keep = person("Sam Doe");
    auto remove = person("Sam", {}, {{"email", "sam@example.com"}});
    auto log = store->knowledge().merge(keep, remove);
    EXPECT_EQ(person("Whoever", {}, {{"email", "sam@example.com"}}), keep);
    store->knowledge().undoMerge(log);
    EXPECT_EQ(person("Whoever", {}, {{"email", "sam@example.com"}}), remove);
}

TEST_F(MemoryStoreMerges, KeptEntityTakesTheLongerNameAndFillsItsGaps) {
    auto keep = *store->knowledge().upsertEntity(EntityType::person, "Lu", {}, {}, std::nullopt,
                                                 std::string("Acme"), std::nullopt, at(2'000));
    auto remove = *store->knowledge().upsertEntity(EntityType::person, "Lu Wang", {}, {}, std::string("CEO"),
                                                   std::string("Other"), std::nullopt, at(1'000));
    store->knowledge().addMention(keep, 1, "sender", at(3'000), "Mail");
    store->knowledge().merge(keep, remove);
    auto summary = store->knowledge().entityDetail(keep)->summary;
    EXPECT_EQ(summary.name, "Lu Wang");
    EXPECT_EQ(summary.role, "CEO");
    EXPECT_EQ(summary.org, "Acme");
    EXPECT_EQ(store->scalarInt("SELECT first_seen FROM entities WHERE id = " + std::to_string(keep)), 1'000);
    EXPECT_EQ(summary.lastSeen, at(3'000));
}

TEST_F(MemoryStoreMerges, MergingAMissingEntityChangesNothing) {
    auto keep = person("Ada Byron");
    EXPECT_THROW(store->knowledge().merge(keep, 4242), StoreError);
    EXPECT_EQ(store->scalarInt("SELECT count(*) FROM merge_log"), 0);
    EXPECT_TRUE(store->knowledge().entityDetail(keep));
}

TEST_F(MemoryStoreMerges, SuggestionsSkipForgottenEntitiesAfterTheLimit) {
    std::vector<std::int64_t> ids;
    for (int i = 0; i < 20; ++i) {
        auto a = person("Name" + std::to_string(i) + " Long");
        auto b = person("Name" + std::to_string(i));
        ids.push_back(b);
        (void)a;
    }
    EXPECT_EQ(store->knowledge().mergeSuggestions(20).size(), 20u);
    for (int i = 0; i < 3; ++i)
        store->knowledge().forgetEntity(ids[static_cast<std::size_t>(i)]);
    EXPECT_EQ(store->knowledge().mergeSuggestions(20).size(), 17u);
}

TEST_F(MemoryStoreMerges, RejectingWorksWithEitherOrder) {
    auto a = person("Bea Cole");
    auto b = person("Bea");
    store->knowledge().rejectMerge(std::max(a, b), std::min(a, b));
    EXPECT_TRUE(store->knowledge().mergeSuggestions(10).empty());
    store->knowledge().rejectMerge(a, 4242);
}

TEST_F(MemoryStoreMerges, DamagedSnapshotsAreReportedOrLeftAlone) {
    store->exec("INSERT INTO merge_log(at, kept, snapshot) VALUES (1, 1, 'not json'), (1, 1, '{\"entity\": "
                "[1, 2]}')");
    EXPECT_THROW(store->knowledge().undoMerge(1), nlohmann::json::exception);
    store->knowledge().undoMerge(2);
    EXPECT_EQ(store->scalarInt("SELECT count(*) FROM merge_log"), 2);
}
