#include "StoreFixture.h"

#include <nlohmann/json.hpp>

using namespace kivro;
using namespace kivro::test;
using Status = MemoryTodo::Status;

namespace {

MemoryTodo makeTodo(const std::string& title, Status status, double lastEvidence) {
    MemoryTodo todo;
    todo.title = title;
    todo.reason = "asked in chat";
    todo.status = status;
    todo.confidence = 0.8;
    todo.sourceApp = "Slack";
    todo.window = "general";
    todo.people = {"Ana"};
    todo.firstSeen = at(lastEvidence - 10);
    todo.lastEvidence = at(lastEvidence);
    todo.dedupeKey = title;
    return todo;
}

std::vector<std::string> titles(const std::vector<MemoryTodo>& todos) {
    std::vector<std::string> out;
    for (const auto& todo : todos)
        out.push_back(todo.title);
    return out;
}

} // namespace

TEST(MemoryTodoJson, RoundTripsWithOptionalKeysLeftOut) {
    MemoryTodo todo = makeTodo("Send the invoice", Status::suggested, 1734256000.5);
    nlohmann::json json = todo;
    for (const char* key : {"chat", "domain", "due", "doneSignal", "resolvedAt", "resolvedBy", "snoozedUntil",
                            "dismissReason", "previousStatus"})
        EXPECT_FALSE(json.contains(key)) << key;
    EXPECT_EQ(json.get<MemoryTodo>(), todo);

    todo.chat = "Team";
    todo.due = at(1734300000.25);
    todo.doneSignal = MemoryTodo::DoneSignal{"none", ""};
    todo.previousStatus = Status::autoDone;
    json = todo;
    EXPECT_EQ(json["previousStatus"], "auto_done");
    EXPECT_EQ(json.get<MemoryTodo>(), todo);
}

TEST(MemoryTodoJson, RejectsRecordsTheFormatDoesNotAllow) {
    nlohmann::json good = makeTodo("x", Status::maybe, 1'000);
    auto without = [&](const char* key) {
        auto copy = good;
        copy.erase(key);
        return copy;
    };
    EXPECT_THROW(without("dedupeKey").get<MemoryTodo>(), nlohmann::json::exception);
    EXPECT_THROW(without("people").get<MemoryTodo>(), nlohmann::json::exception);
    auto badStatus = good;
    badStatus["previousStatus"] = "Auto_Done";
    EXPECT_THROW(badStatus.get<MemoryTodo>(), nlohmann::json::exception);
    auto halfSignal = good;
    halfSignal["doneSignal"] = {{"type", "none"}};
    EXPECT_THROW(halfSignal.get<MemoryTodo>(), nlohmann::json::exception);
    auto nullChat = good;
    nullChat["chat"] = nullptr;
    EXPECT_EQ(nullChat.get<MemoryTodo>().chat, std::nullopt);
}

class MemoryStoreTodos : public StoreTest {};

TEST_F(MemoryStoreTodos, ListsByStatusLatestEvidenceFirstWithIdsAndTimesFromTheRow) {
    EXPECT_TRUE(store->knowledge().todos({}, 10).empty());
    auto older = makeTodo("older", Status::suggested, 1'000);
    older.id = 777; // the row's id wins
    auto a = store->knowledge().insertTodo(older, std::vector<std::int64_t>{});
    auto b = store->knowledge().insertTodo(makeTodo("newer", Status::confirmed, 2'000),
                                           std::vector<std::int64_t>{});
    store->knowledge().insertTodo(makeTodo("sleeping", Status::snoozed, 3'000), std::vector<std::int64_t>{});
    store->exec("UPDATE todos SET last_evidence = 1500 WHERE id = " + std::to_string(a));
    auto list = store->knowledge().todos(std::vector{Status::suggested, Status::confirmed}, 10);
    EXPECT_EQ(titles(list), (std::vector<std::string>{"newer", "older"}));
    EXPECT_EQ(list[0].id, b);
    EXPECT_EQ(list[1].id, a);
    EXPECT_EQ(list[1].lastEvidence, at(1'500));
    EXPECT_EQ(titles(store->knowledge().todos(std::vector{Status::snoozed}, 10)),
              std::vector<std::string>{"sleeping"});
    EXPECT_EQ(store->knowledge()
                  .todos(std::vector{Status::suggested, Status::confirmed, Status::snoozed}, 2)
                  .size(),
              2u);
}

TEST_F(MemoryStoreTodos, SkipsRowsThatDoNotDecode) {
    store->knowledge().insertTodo(makeTodo("fine", Status::suggested, 1'000), std::vector<std::int64_t>{});
    store->exec("INSERT INTO todos(status, last_evidence, data) VALUES ('suggested', 2000, 'not json'), "
                "('suggested', 3000, '{\"title\":\"half\"}')");
    EXPECT_EQ(titles(store->knowledge().todos(std::vector{Status::suggested}, 10)),
              std::vector<std::string>{"fine"});
}

TEST_F(MemoryStoreTodos, ByDueFindsTheEarliestDueAmongManyBeforeTheLimit) {
    for (int i = 0; i < 150; ++i)
        store->knowledge().insertTodo(makeTodo("recent " + std::to_string(i), Status::suggested, 10'000 + i),
                                      std::vector<std::int64_t>{});
    auto due = makeTodo("oldest but due", Status::suggested, 1'000);
    due.due = at(5'000);
    store->knowledge().insertTodo(due, std::vector<std::int64_t>{});
    auto confirmed = makeTodo("confirmed", Status::confirmed, 1'001);
    confirmed.confidence = 0.1;
    store->knowledge().insertTodo(confirmed, std::vector<std::int64_t>{});
    auto sure = makeTodo("sure", Status::suggested, 1'002);
    sure.confidence = 0.99;
    store->knowledge().insertTodo(sure, std::vector<std::int64_t>{});
    auto list = store->knowledge().todosByDue(std::vector{Status::suggested, Status::confirmed}, 100);
    ASSERT_EQ(list.size(), 100u);
    EXPECT_EQ(list[0].title, "oldest but due");
    EXPECT_EQ(list[1].title, "confirmed");
    EXPECT_EQ(list[2].title, "sure");
    EXPECT_EQ(list[3].title, "recent 149"); // equal keys keep latest evidence first
}

TEST_F(MemoryStoreTodos, EvidenceKeepsTheNewestThirtyAndNeverLowersTheTime) {
    auto seg = segment();
    std::vector<std::int64_t> chunks;
    for (int i = 0; i < 33; ++i)
        chunks.push_back(chunk(seg, 1'000 + i, "evidence " + std::to_string(i)));
    auto id = store->knowledge().insertTodo(makeTodo("t", Status::suggested, 5'000),
                                            std::vector<std::int64_t>(chunks.begin(), chunks.begin() + 28));
    store->knowledge().addEvidence(id, std::vector<std::int64_t>(chunks.begin() + 28, chunks.end()),
                                   at(4'000));
    auto statement = store->prepare("SELECT evidence, last_evidence FROM todos WHERE id = ?", {id});
    ASSERT_TRUE(statement.step());
    auto list = nlohmann::json::parse(statement.text(0)).get<std::vector<std::int64_t>>();
    ASSERT_EQ(list.size(), 30u);
    EXPECT_EQ(list.front(), chunks[3]);
    EXPECT_EQ(list.back(), chunks[32]);
    EXPECT_EQ(statement.real(1), 5'000);

    store->knowledge().addEvidence(id, std::vector<std::int64_t>{chunks[32], chunks[32]}, at(6'000));
    auto hits = store->knowledge().evidence(id);
    ASSERT_FALSE(hits.empty());
    EXPECT_EQ(hits.front().chunkID, chunks[32]); // newest first, each chunk once
    EXPECT_EQ(store->knowledge().todos(std::vector{Status::suggested}, 1)[0].lastEvidence, at(6'000));
    store->knowledge().addEvidence(424242, std::vector<std::int64_t>{1},
                                   at(1)); // no such row: nothing happens
}

TEST_F(MemoryStoreTodos, UpdateRewritesStatusAndDataButKeepsEvidence) {
    auto id = store->knowledge().insertTodo(makeTodo("t", Status::suggested, 1'000),
                                            std::vector<std::int64_t>{4, 5});
    auto todo = store->knowledge().todos(std::vector{Status::suggested}, 1)[0];
    todo.status = Status::done;
    todo.resolvedBy = "user";
    store->knowledge().updateTodo(todo);
    EXPECT_TRUE(store->knowledge().todos(std::vector{Status::suggested}, 10).empty());
    auto done = store->knowledge().todos(std::vector{Status::done}, 10);
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].resolvedBy, "user");
    EXPECT_EQ(store->scalarInt("SELECT count(*) FROM todos WHERE evidence = '[4,5]' AND id = " +
                               std::to_string(id)),
              1);
    todo.id = 999;
    store->knowledge().updateTodo(todo); // no such row: not an error
}

TEST_F(MemoryStoreTodos, StateKeepsOneValuePerKey) {
    EXPECT_EQ(store->state("extractWatermark"), std::nullopt);
    store->setState("extractWatermark", "1700000000.5");
    store->setState("extractWatermark", "1700000100.25");
    EXPECT_EQ(store->state("extractWatermark"), "1700000100.25");
    EXPECT_EQ(store->scalarInt("SELECT count(*) FROM state"), 1);
    store->exec("DROP TABLE state");
    EXPECT_EQ(store->state("extractWatermark"), std::nullopt);
}
