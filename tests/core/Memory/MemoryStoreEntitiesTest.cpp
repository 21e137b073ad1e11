#include "StoreFixture.h"

using namespace kivro;
using namespace kivro::test;

class MemoryStoreEntities : public StoreTest {
protected:
    std::optional<std::int64_t> fileEntity(EntityType type, const std::string& name,
                                           std::vector<std::string> aliases = {},
                                           std::vector<EntityIdentifier> identifiers = {},
                                           std::optional<std::string> role = std::nullopt,
                                           double when = 1'700'000'000) {
        return store->knowledge().upsertEntity(type, name, aliases, identifiers, role, std::nullopt,
                                               std::nullopt, at(when));
    }

    std::vector<std::pair<std::string, std::string>> aliasRows() {
        auto statement = store->prepare("SELECT alias, norm FROM aliases ORDER BY entity_id, norm");
        std::vector<std::pair<std::string, std::string>> out;
        while (statement.step())
            out.emplace_back(statement.text(0), statement.text(1));
        return out;
    }
};

TEST_F(MemoryStoreEntities, FilingTrimsAndMatchesByNormalisedAlias) {
    auto id = fileEntity(EntityType::person, "  Anna Smith  ");
    ASSERT_TRUE(id);
    EXPECT_EQ(store->knowledge().entityDetail(*id)->summary.name, "Anna Smith");
    EXPECT_EQ(aliasRows(), (std::vector<std::pair<std::string, std::string>>{{"Anna Smith", "anna smith"}}));
    EXPECT_EQ(fileEntity(EntityType::person, "anna smith"), id);
    EXPECT_EQ(aliasRows().size(), 1u);
    EXPECT_EQ(store->knowledge().entityDetail(*id)->summary.name, "Anna Smith");
}

TEST_F(MemoryStoreEntities, AShortNameMakesASecondEntityAndAMergeSuggestion) {
    auto full = *fileEntity(EntityType::person, "Anna Smith");
    auto shortName = *fileEntity(EntityType::person, "Anna", {"Anna Smith"});
    EXPECT_NE(full, shortName);
    EXPECT_EQ(store->knowledge().entityDetail(shortName)->aliases,
              (std::vector<std::string>{"Anna Smith", "Anna"}));
    auto suggestions = store->knowledge().mergeSuggestions(10);
    ASSERT_EQ(suggestions.size(), 1u);
    EXPECT_EQ(suggestions[0].a.id, std::min(full, shortName));
    EXPECT_EQ(suggestions[0].reason, "\"Anna\" could be short for \"Anna Smith\"");
}

TEST_F(MemoryStoreEntities, NoiseNamesWriteNothing) {
    for (const char* name : {"Team", "me", "7", "A"})
        EXPECT_EQ(fileEntity(EntityType::person, name), std::nullopt) << name;
    EXPECT_EQ(store->scalarInt("SELECT count(*) FROM entities"), 0);
}

TEST_F(MemoryStoreEntities, IdentifiersAreLowerCaseAndWinOverAliasesAcrossTypes) {
    auto person =
        *fileEntity(EntityType::person, "Odile Martin", {}, {{"email", "Odile@Example.COM"}, {"phone", ""}});
    EXPECT_EQ(store->scalarInt("SELECT count(*) FROM identifiers WHERE value = 'odile@example.com'"), 1);
    EXPECT_EQ(store->scalarInt("SELECT count(*) FROM identifiers"), 1);
    EXPECT_EQ(fileEntity(EntityType::org, "Some Org", {}, {{"email", "ODILE@example.com"}}), person);
    // A longer spelling found through an identifier renames; a shorter one does not.
    EXPECT_EQ(fileEntity(EntityType::person, "Odile Anne Martin", {}, {{"email", "odile@example.com"}}),
              person);
    EXPECT_EQ(store->knowledge().entityDetail(person)->summary.name, "Odile Anne Martin");
    fileEntity(EntityType::person, "O Martin", {}, {{"email", "odile@example.com"}});
    EXPECT_EQ(store->knowledge().entityDetail(person)->summary.name, "Odile Anne Martin");
}

TEST_F(MemoryStoreEntities, ForgottenEntitiesAreNeverLearnedAgainUnderTheirType) {
    auto anna = *fileEntity(EntityType::person, "Anna Smith", {}, {}, std::string("CTO"));
    store->knowledge().addFact(anna, "city", "Lyon", std::nullopt, 0.9);
    store->knowledge().forgetEntity(anna);
    EXPECT_EQ(fileEntity(EntityType::person, "Anna Smith"), std::nullopt);
    EXPECT_EQ(store->scalarInt("SELECT count(*) FROM entities"), 1);
    auto project = fileEntity(EntityType::project, "Anna Smith");
    ASSERT_TRUE(project);
    EXPECT_NE(*project, anna);
    auto detail = store->knowledge().entityDetail(anna);
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->summary.role, std::nullopt);
    EXPECT_TRUE(detail->facts.empty());
    EXPECT_EQ(detail->aliases, std::vector<std::string>{"Anna Smith"});
    EXPECT_EQ(store->knowledge().findEntity("Anna Smith", EntityType::person), std::nullopt);
}

TEST_F(MemoryStoreEntities, RelationsGrowInOneDirectionAndNeverPointAtThemselves) {
    store->knowledge().addRelation(5, 5, "works_at", std::nullopt);
    store->knowledge().addRelation(5, 9, "works_at", 11);
    store->knowledge().addRelation(5, 9, "works_at", std::nullopt);
    store->knowledge().addRelation(9, 5, "works_at", std::nullopt);
    auto statement = store->prepare("SELECT a, b, weight, evidence FROM relations ORDER BY a");
    ASSERT_TRUE(statement.step());
    EXPECT_EQ(statement.int64(0), 5);
    EXPECT_EQ(statement.real(2), 2.0);
    EXPECT_EQ(statement.int64(3), 11);
    ASSERT_TRUE(statement.step());
    EXPECT_EQ(statement.int64(0), 9);
    EXPECT_FALSE(statement.step());
}

TEST_F(MemoryStoreEntities, MentionsCountPerThirtyDaysAndListTheirApps) {
    auto seg = segment();
    auto anna = *fileEntity(EntityType::person, "Anna Smith", {}, {}, std::nullopt, now - 86400 * 40);
    for (int i = 0; i < 8; ++i) {
        auto c = chunk(seg, now - 86400 * i * 6, "line " + std::to_string(i));
        store->knowledge().addMention(anna, c, "mentioned", at(now - 86400 * i * 6),
                                      "App" + std::to_string(i));
        store->knowledge().addMention(anna, c, "mentioned", at(now), "Ignored"); // once per chunk and role
    }
    auto summary = store->knowledge().entityDetail(anna)->summary;
    EXPECT_EQ(summary.mentions30d, 5); // 0, 6, 12, 18 and 24 days ago
    EXPECT_EQ(summary.apps.size(), 6u);
    EXPECT_EQ(summary.lastSeen, at(now));
    EXPECT_THROW(store->knowledge().addMention(4242, 1, "sender", at(now), "X"),
                 StoreError); // no such entity
}

TEST_F(MemoryStoreEntities, FindingPrefersAnExactAliasThenTheNewest) {
    auto full = *fileEntity(EntityType::person, "Anna Smith", {}, {}, std::nullopt, now);
    EXPECT_EQ(store->knowledge().findEntity("Anna", std::nullopt)->id,
              full); // alias begins with the name and a space
    EXPECT_EQ(store->knowledge().findEntity("Ann", std::nullopt), std::nullopt);
    auto exact = *fileEntity(EntityType::person, "Anna", {}, {}, std::nullopt, now - 86400 * 365);
    EXPECT_EQ(store->knowledge().findEntity("anna", std::nullopt)->id, exact);
    EXPECT_EQ(store->knowledge().findEntity("Anna", EntityType::project), std::nullopt);
    EXPECT_EQ(store->knowledge().findEntity("!!!", std::nullopt), std::nullopt);
    store->knowledge().updateEntity(full, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                    std::nullopt, true);
    EXPECT_EQ(store->knowledge().findEntity("Anna Smith", std::nullopt)->id, full); // hidden ones are found
}

TEST_F(MemoryStoreEntities, ListingFiltersQuietEntitiesUnlessEveryoneOrSearching) {
    auto seg = segment();
    auto quiet = *fileEntity(EntityType::person, "Quiet Person");
    auto withRole = *fileEntity(EntityType::person, "Role Person");
    store->knowledge().updateEntity(withRole, std::nullopt, std::string("x"), std::nullopt, std::nullopt,
                                    std::nullopt, std::nullopt);
    store->exec("UPDATE entities SET role = '' WHERE id = " +
                std::to_string(withRole)); // an empty role counts
    auto busy = *fileEntity(EntityType::person, "Busy Person");
    for (int i = 0; i < 2; ++i)
        store->knowledge().addMention(busy, chunk(seg, now - i, "x"), "sender", at(now - i), "Slack");
    auto hidden = *fileEntity(EntityType::person, "Hidden Smith");
    store->knowledge().updateEntity(hidden, std::nullopt, std::nullopt, std::nullopt, std::nullopt, true,
                                    true);
    auto names = [](const std::vector<EntitySummary>& list) {
        std::vector<std::string> out;
        for (const auto& e : list)
            out.push_back(e.name);
        return out;
    };
    EXPECT_EQ(names(store->knowledge().entities(EntityType::person, "", false, 200)),
              (std::vector<std::string>{"Busy Person", "Role Person"}));
    EXPECT_EQ(store->knowledge().entities(EntityType::person, "", true, 200).size(), 3u);
    EXPECT_EQ(names(store->knowledge().entities(EntityType::person, "qui", false, 200)),
              std::vector<std::string>{"Quiet Person"});
    EXPECT_EQ(store->knowledge().entities(EntityType::person, "...", false, 200).size(),
              2u); // punctuation is no search
    EXPECT_TRUE(
        store->knowledge().entities(EntityType::person, "smi", true, 200).empty()); // hidden are not listed
    (void)quiet;
}

TEST_F(MemoryStoreEntities, DetailGathersEverythingAndLeavesForgottenRelativesOut) {
    auto seg = segment("Slack", "general", "general");
    auto anna = *fileEntity(EntityType::person, "Anna Smith", {"Annie"}, {{"email", "anna@example.com"}});
    auto acme = *fileEntity(EntityType::org, "Acme Corp");
    auto gone = *fileEntity(EntityType::project, "Secret Project");
    store->knowledge().addRelation(anna, acme, "works_at", std::nullopt);
    store->knowledge().addRelation(gone, anna, "led_by", std::nullopt);
    store->knowledge().forgetEntity(gone);
    store->knowledge().addRelation(anna, gone, "works_on", std::nullopt);
    store->knowledge().addFact(anna, "city", "Lyon", std::nullopt, 0.5);
    store->knowledge().addFact(anna, "team", "Design", std::nullopt, 0.9);
    for (int i = 0; i < 14; ++i) {
        auto c = chunk(seg, 1'000 + i, "message " + std::to_string(i), std::string("Anna"));
        store->knowledge().addMention(anna, c, "sender", at(1'000 + i), "Slack");
        store->knowledge().addMention(anna, c, "mentioned", at(1'000 + i), "Slack");
    }
    store->knowledge().updateEntity(anna, std::nullopt, std::nullopt, std::nullopt,
                                    std::string("met at the fair"), std::nullopt, std::nullopt);
    auto detail = store->knowledge().entityDetail(anna);
    ASSERT_TRUE(detail);
    EXPECT_EQ(detail->aliases, (std::vector<std::string>{"Anna Smith", "Annie"}));
    EXPECT_EQ(detail->identifiers, (std::vector<EntityIdentifier>{{"email", "anna@example.com"}}));
    EXPECT_EQ(detail->facts.front(), (EntityFact{"team", "Design"}));
    ASSERT_EQ(detail->related.size(), 1u);
    EXPECT_EQ(detail->related[0].entity.id, acme);
    EXPECT_EQ(detail->related[0].kind, "works_at");
    ASSERT_EQ(detail->recent.size(), 12u);
    EXPECT_EQ(detail->recent[0].snippet, "message 13");
    EXPECT_EQ(detail->recent[0].appBundle, "com.tinyspeck.slackmacgap");
    EXPECT_EQ(detail->notes, "met at the fair");
    EXPECT_EQ(store->knowledge().entityDetail(424242), std::nullopt);
}

TEST_F(MemoryStoreEntities, EditingSetsOnlyTheGivenFieldsAndEmptyRoleClears) {
    auto id = *fileEntity(EntityType::person, "Anna Smith", {}, {}, std::string("CTO"));
    store->knowledge().updateEntity(id, std::string("Anna S."), std::string(""), std::string("Acme"),
                                    std::nullopt, true, std::nullopt);
    auto summary = store->knowledge().entityDetail(id)->summary;
    EXPECT_EQ(summary.name, "Anna S.");
    EXPECT_EQ(summary.role, std::nullopt);
    EXPECT_EQ(summary.org, "Acme");
    EXPECT_TRUE(summary.pinned);
    store->knowledge().updateEntity(999, std::string("x"), std::nullopt, std::nullopt, std::nullopt,
                                    std::nullopt, std::nullopt);
}

TEST_F(MemoryStoreEntities, InboxIsTakenOldestFirstUntilRemoved) {
    store->knowledge().addToEntityInbox("{\"a\":1}", at(1));
    store->knowledge().addToEntityInbox("{\"a\":2}", at(2));
    auto first = store->knowledge().takeEntityInbox(50);
    EXPECT_EQ(first, store->knowledge().takeEntityInbox(50));
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].json, "{\"a\":1}");
    store->knowledge().removeFromEntityInbox({});
    store->knowledge().removeFromEntityInbox(std::vector<std::int64_t>{first[0].id, 999});
    EXPECT_EQ(store->knowledge().takeEntityInbox(50).size(), 1u);
}

TEST_F(MemoryStoreEntities, AReadOnlyStoreReadsButCannotFile) {
    auto id = *fileEntity(EntityType::person, "Anna Smith");
    auto readOnly = open(true);
    EXPECT_EQ(readOnly->knowledge().findEntity("anna", std::nullopt)->id, id);
    EXPECT_THROW(readOnly->knowledge().upsertEntity(EntityType::person, "Bob Brown", {}, {}, std::nullopt,
                                                    std::nullopt, std::nullopt, at(1)),
                 StoreError);
}
