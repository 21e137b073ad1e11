// A chat question's memory context, planned by a stand-in of the AI service.
#include "Kivro/Memory/MemoryRecall.h"

#include "AIClientFixture.h"
#include "RecallFixture.h"

#include <QObject>

namespace kivro::test {
namespace {

using Json = nlohmann::json;

class MemoryRecallTest : public AIClientFixture {
protected:
    void SetUp() override {
        AIClientFixture::SetUp();
        registerOrFail();
        file = makeTempDir("memory") / "memory.sqlite";
        MemoryStore(file, false).waitForPurge();
        std::string command = "sqlite3 '" + file.string() + "' < '" +
                              (sourceDir() / "tests/fixtures/recall.sql").string() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
        store = std::make_shared<MemoryStore>(file, false, [] { return unix(kRecallNow); });
        MemoryRecall::Services& s = services;
        s.memoryEnabled = [this] { return memoryOn; };
        s.store = [this] { return store; };
        s.client = [this]() -> AIClient& { return *client; };
        s.now = [] { return unix(kRecallNow); };
        s.calendar = [] { return Calendar("Europe/Berlin"); };
        s.locale = "en_US";
        s.meaningSearch = [](std::string_view, int) { return std::vector<MemoryHit>{}; };
        s.digestText = [this](const std::string& day) {
            return DigestRules::text(store->knowledge().digests("2026-11-16"), day);
        };
    }

    std::vector<RecallItem> ask(const std::string& question, std::vector<MemoryRecall::Turn> turns = {}) {
        std::optional<std::vector<RecallItem>> out;
        QObject context;
        MemoryRecall::items(services, question, turns, &context,
                            [&](std::vector<RecallItem> items) { out = std::move(items); });
        EXPECT_TRUE(waitFor([&] { return out.has_value(); }));
        return out.value_or(std::vector<RecallItem>{});
    }
    Json lastPlanBody() {
        auto requests = server.requests("/v1/plan");
        return requests.empty() ? Json() : Json::parse(requests.back().body);
    }

    std::filesystem::path file;
    std::shared_ptr<MemoryStore> store;
    MemoryRecall::Services services;
    bool memoryOn = true;
};

TEST_F(MemoryRecallTest, aPlannedRunAndTheRequestBody) {
    server.script("/v1/plan", FakeAIServer::Answer::json(
                                  200, {{"needs_memory", true}, {"people", {"Dana"}}, {"want", {"search"}}}));
    std::vector<MemoryRecall::Turn> turns;
    for (int i = 0; i < 6; ++i)
        turns.push_back({{"role", i % 2 ? "assistant" : "user"}, {"content", "turn " + std::to_string(i)}});
    auto items = ask("What about Dana?", turns);
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(items[0].source, "Person · Dana Lee");

    Json body = lastPlanBody();
    EXPECT_EQ(body["question"], "What about Dana?");
    ASSERT_EQ(body["conversation"].size(), 4u);
    EXPECT_EQ(body["conversation"][0]["content"], "turn 2");
    EXPECT_EQ(body["conversation"][3]["content"], "turn 5");
    EXPECT_EQ(body["today"], "2026-12-16");
    EXPECT_EQ(body["weekday"], "Wednesday");
    EXPECT_EQ(body["time"], "15:00");
    EXPECT_EQ(body["apps"][0], "Firefox");
    EXPECT_EQ(body["sites"].size(), 4u);
    EXPECT_EQ(body["people"], Json({"Dana Lee", "Anna Smith", "Budget Review"}))
        << "pinned or mentioned more than once in 30 days, then projects";
}

TEST_F(MemoryRecallTest, memoryOffAndNoMemoryNeeded) {
    memoryOn = false;
    server.script("/v1/plan", FakeAIServer::Answer::json(200, {{"needs_memory", true}}));
    auto items = ask("What did I do?");
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].source, "Memory note");
    EXPECT_EQ(items[0].text,
              "Memory is off, so Kivro has no record of what was on screen. It can be turned on in "
              "Settings, Memory.");
    Json body = lastPlanBody();
    EXPECT_EQ(body["apps"], Json::array());
    EXPECT_FALSE(body.contains("people"));

    memoryOn = true;
    for (Json answer : {Json{{"needs_memory", false}, {"want", {"search"}}}, Json{{"want", {"search"}}},
                        Json{{"needs_memory", "true"}}}) {
        server.script("/v1/plan", FakeAIServer::Answer::json(200, answer));
        EXPECT_TRUE(ask("What did I do?").empty()) << answer.dump();
    }
}

TEST_F(MemoryRecallTest, aFailedPlanFallsBackToKeywordRules) {
    server.script("/v1/plan", FakeAIServer::Answer::json(500, {{"error", "boom"}}));
    auto items = ask("What did I do yesterday?");
    ASSERT_GE(items.size(), 2u);
    EXPECT_EQ(items[0].source, "Kivro digest · yesterday");
    EXPECT_EQ(items[1].source, "Activity · yesterday");

    server.script("/v1/plan", FakeAIServer::Answer::text(200, "[1, 2]", "application/json"));
    EXPECT_EQ(ask("What did I do yesterday?").front().source, "Kivro digest · yesterday")
        << "a reply that is not an object is a failure";

    memoryOn = false;
    server.script("/v1/plan", FakeAIServer::Answer::json(500, {{"error", "boom"}}));
    EXPECT_TRUE(ask("What did I do yesterday?").empty());
}

TEST_F(MemoryRecallTest, plannerValuesAreBounded) {
    struct Case {
        Json hours;
        std::string note;
    } cases[] = {{-5, "Searched the last hour: nothing was recorded that matches."},
                 {1000000000000LL, "Searched the last 8760 hours: nothing was recorded that matches."},
                 {3.5, "Searched all of memory: nothing was recorded that matches."}};
    for (const Case& c : cases) {
        server.script("/v1/plan",
                      FakeAIServer::Answer::json(200, {{"needs_memory", true}, {"last_hours", c.hours}}));
        auto items = ask("zeppelin");
        ASSERT_FALSE(items.empty());
        EXPECT_EQ(items.back().text, c.note) << c.hours.dump() << "\n" << render(items);
    }

    Json queries = Json::array();
    for (int i = 0; i < 1000; ++i)
        queries.push_back("zeppelin" + std::to_string(i));
    server.script("/v1/plan",
                  FakeAIServer::Answer::json(200, {{"needs_memory", true}, {"queries", queries}}));
    auto items = ask("zeppelins?");
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].text,
              "Searched all of memory for \"zeppelin0\", \"zeppelin1\", \"zeppelin2\", \"zeppelin3\", "
              "\"zeppelin4\", \"zeppelin5\", \"zeppelin6\", \"zeppelin7\": nothing was recorded that "
              "matches.");
}

} // namespace
} // namespace kivro::test
