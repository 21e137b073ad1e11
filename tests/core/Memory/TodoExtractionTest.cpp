#include "KivroCore/Memory/Knowledge/TodoExtraction.h"
#include "KivroCore/Memory/Knowledge/EntityInboxItem.h"

#include <gtest/gtest.h>

using namespace kivro;
using Json = nlohmann::json;

namespace {

TimePoint at(double unixSeconds) {
    return dates::fromUnixSeconds(unixSeconds);
}

MemoryHit hit(std::int64_t id, std::string text, std::string bundle = "com.tinyspeck.slackmacgap") {
    MemoryHit h;
    h.chunkID = id;
    h.app = "App";
    h.appBundle = std::move(bundle);
    h.ts = at(1'767'600'000 + double(id));
    h.snippet = std::move(text);
    return h;
}

std::vector<std::int64_t> ids(const std::vector<MemoryHit>& hits) {
    std::vector<std::int64_t> out;
    for (const MemoryHit& h : hits)
        out.push_back(h.chunkID);
    return out;
}

TEST(TodoExtraction, BatchKeepsTheNewestCandidatesWithinTheLimits) {
    std::vector<MemoryHit> fetched;
    for (int i = 1; i <= 5; ++i)
        fetched.push_back(hit(i, std::string(1500, 'x')));
    EXPECT_EQ(ids(TodoExtraction::selectBatch(fetched)), (std::vector<std::int64_t>{2, 3, 4, 5}));

    // Characters, not bytes: 1300 two-byte letters count 1200.
    fetched.clear();
    std::string wide;
    for (int i = 0; i < 1300; ++i)
        wide += "é";
    for (int i = 1; i <= 5; ++i)
        fetched.push_back(hit(i, wide));
    EXPECT_EQ(TodoExtraction::selectBatch(fetched).size(), 4u);

    fetched.clear();
    for (int i = 1; i <= 120; ++i)
        fetched.push_back(hit(i, "short"));
    auto batch = TodoExtraction::selectBatch(fetched);
    ASSERT_EQ(batch.size(), 110u);
    EXPECT_EQ(batch.front().chunkID, 11);
    EXPECT_EQ(batch.back().chunkID, 120);

    fetched = {hit(1, "Can you call me?", "com.microsoft.VSCode"),
               hit(2, "// TODO: fix", "com.microsoft.VSCode"), hit(3, "ok")};
    EXPECT_EQ(ids(TodoExtraction::selectBatch(fetched)), (std::vector<std::int64_t>{2, 3}))
        << "the filter decides";
}

TEST(TodoExtraction, BatchItemsAndBody) {
    const Calendar berlin("Europe/Berlin");
    MemoryHit mail = hit(4711, std::string(1300, 'm'), "com.apple.mail");
    mail.window = std::string(200, 'w');
    mail.sender = "Ana";
    mail.domain = "mail.example";
    mail.ts = at(1767605400); // 10:30 in Berlin
    Json item = TodoExtraction::batchItem(mail, berlin);
    EXPECT_EQ(item["ref"], "c4711");
    EXPECT_EQ(item["kind"], "mail");
    EXPECT_EQ(item["time"], "2026-01-05T10:30:00+01:00");
    EXPECT_EQ(item["window"].get<std::string>().size(), 160u);
    EXPECT_EQ(item["text"].get<std::string>().size(), 1200u);
    EXPECT_EQ(item["sender"], "Ana");
    EXPECT_EQ(item["url_domain"], "mail.example");
    EXPECT_FALSE(item.contains("chat"));
    mail.chat = "Team";
    EXPECT_EQ(TodoExtraction::batchItem(mail, berlin)["kind"], "message");
    EXPECT_EQ(TodoExtraction::batchItem(hit(1, "x", "org.gnome.TextEditor"), berlin)["kind"], "text");

    EXPECT_EQ(TodoExtraction::isoTime(at(1767605400), Calendar("UTC")), "2026-01-05T09:30:00Z");
    EXPECT_EQ(TodoExtraction::isoTime(at(1767605400), Calendar("America/New_York")),
              "2026-01-05T04:30:00-05:00");
    Json body = TodoExtraction::requestBody({}, {{"people", {"Ana"}}}, at(1767605400), berlin, "de-DE");
    EXPECT_EQ(body, (Json{{"batch", Json::array()},
                          {"known", {{"people", {"Ana"}}, {"projects", Json::array()}}},
                          {"now", "2026-01-05T10:30:00+01:00"},
                          {"timezone", "Europe/Berlin"},
                          {"locale", "de-DE"}}));
}

TEST(TodoExtraction, ReadsTheReplyItemByItem) {
    const TodoExtraction::RefTable refs = {{"c1", hit(1, "a")}, {"c2", hit(2, "b")}};
    Json reply = {{"todos",
                   {{{"title", "Full"},
                     {"source_ref", "c1"},
                     {"confidence", 0.75},
                     {"reason", "asked"},
                     {"people", {"Ana", "Bo"}},
                     {"due", "2026-01-09T17:00:00+01:00"},
                     {"done_signal", {{"type", "reply_to"}, {"pattern", "ok"}}}},
                    {{"title", "Bare"}, {"source_ref", "c2"}},
                    {{"title", "Wrong types"},
                     {"source_ref", "c2"},
                     {"confidence", "high"},
                     {"reason", 3},
                     {"people", {"Ana", nullptr}},
                     {"due", 20260109},
                     {"done_signal", {{"type", 1}}}},
                    {{"title", "Outside the batch"}, {"source_ref", "c3"}},
                    {{"title", 5}, {"source_ref", "c1"}},
                    {{"source_ref", "c1"}}}},
                  {"entities", {{{"name", "Ana"}}}},
                  {"relations", {{{"a", "Ana"}}, 7}},
                  {"facts", "none"},
                  {"extra", true}};
    auto read = TodoExtraction::readReply(reply, refs);
    ASSERT_EQ(read.todos.size(), 3u);
    const auto& full = read.todos[0];
    EXPECT_EQ(full.sourceRef, "c1");
    EXPECT_EQ(full.confidence, 0.75);
    EXPECT_EQ(full.reason, "asked");
    EXPECT_EQ(full.people, (std::vector<std::string>{"Ana", "Bo"}));
    EXPECT_EQ(full.due, at(1767974400));
    EXPECT_EQ(full.doneSignal, (MemoryTodo::DoneSignal{"reply_to", "ok"}));
    const auto& bare = read.todos[1];
    EXPECT_EQ(bare.confidence, 0);
    EXPECT_FALSE(bare.due || bare.doneSignal);
    const auto& wrong = read.todos[2];
    EXPECT_EQ(wrong.confidence, 0);
    EXPECT_EQ(wrong.reason, "");
    EXPECT_TRUE(wrong.people.empty());
    EXPECT_FALSE(wrong.due);
    EXPECT_EQ(wrong.doneSignal, (MemoryTodo::DoneSignal{"none", ""}));
    EXPECT_EQ(read.entities.size(), 1u);
    EXPECT_TRUE(read.relations.empty()) << "one non-object empties the whole list";
    EXPECT_TRUE(read.facts.empty());
    EXPECT_TRUE(read.hasFindings());

    EXPECT_TRUE(TodoExtraction::readReply({{"todos", {1, {{"title", "x"}, {"source_ref", "c1"}}}}}, refs)
                    .todos.empty());
    EXPECT_TRUE(TodoExtraction::readReply(Json::array(), refs).todos.empty());
    EXPECT_FALSE(TodoExtraction::readReply(Json::object(), refs).hasFindings());
}

TEST(TodoExtraction, DueDates) {
    struct Case {
        const char* text;
        std::optional<double> unix;
    };
    const Case cases[] = {
        {"2026-01-09", 1767916800},
        {"2026-01-09T17:00:00Z", 1767978000},
        {"2026-01-09T17:00:00.5+01:00", 1767974400.5},
        {"2026-02-30", std::nullopt},
        {"2026-1-9", std::nullopt},
        {"next Friday", std::nullopt},
        {"2026-01-09T17:00:00", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        auto due = TodoExtraction::parseDue(c.text);
        EXPECT_EQ(due.has_value(), c.unix.has_value()) << c.text;
        if (due && c.unix)
            EXPECT_EQ(dates::unixSeconds(*due), *c.unix) << c.text;
    }
}

TEST(TodoExtraction, GatesCountRunsPerLocalDay) {
    const Calendar berlin("Europe/Berlin");
    const TimePoint beforeMidnight = at(1767653940); // 2026-01-05 23:59 in Berlin, 22:59 UTC
    const TimePoint afterMidnight = at(1767654000);
    EXPECT_EQ(TodoExtraction::dayKey(beforeMidnight, berlin), "2026-1-5");
    EXPECT_EQ(TodoExtraction::dayKey(afterMidnight, berlin), "2026-1-6");
    EXPECT_EQ(TodoExtraction::dayKey(afterMidnight, Calendar("UTC")), "2026-1-5");

    const Json counts = {{"2026-1-4", 12}, {"2026-1-5", 3}};
    EXPECT_EQ(TodoExtraction::runsToday(counts, "2026-1-5"), 3);
    EXPECT_EQ(TodoExtraction::runsToday(counts, "2026-1-6"), 0);
    EXPECT_EQ(TodoExtraction::runsToday(Json{{"2026-1-5", 3}, {"x", "many"}}, "2026-1-5"), 0);
    EXPECT_EQ(TodoExtraction::runsToday(Json::array({1}), "2026-1-5"), 0);
    EXPECT_EQ(TodoExtraction::runsToday(std::nullopt, "2026-1-5"), 0);
    EXPECT_EQ(TodoExtraction::countedRun(counts, "2026-1-5"), (Json{{"2026-1-5", 4}}));
    EXPECT_EQ(TodoExtraction::countedRun(Json{{"2026-1-4", 12}}, "2026-1-5"), (Json{{"2026-1-5", 1}}));

    const TimePoint now = at(1767605400);
    struct Case {
        std::optional<double> lastRunAgo;
        std::int64_t today;
        bool open;
    };
    const Case cases[] = {{std::nullopt, 0, true}, {1800, 11, true}, {1799, 0, false}, {3600, 12, false}};
    for (const Case& c : cases) {
        std::optional<TimePoint> last;
        if (c.lastRunAgo)
            last = now - std::chrono::duration<double>(*c.lastRunAgo);
        EXPECT_EQ(TodoExtraction::mayStart(now, last, c.today), c.open)
            << c.lastRunAgo.value_or(-1) << " " << c.today;
    }
}

TEST(TodoExtraction, Labels) {
    EXPECT_EQ(TodoExtraction::newTodosLabel(1), "1 new to-do");
    EXPECT_EQ(TodoExtraction::newTodosLabel(4), "4 new to-dos");
    EXPECT_EQ(TodoExtraction::doneLabel("Reply to Ana about the venue"), "Done: Reply to Ana a");
    EXPECT_EQ(TodoExtraction::doneLabel("Café 👨‍👩‍👧 plans for us"),
              "Done: Café 👨‍👩‍👧 plans f");
}

TEST(EntityInboxItem, WritesCompactJsonAndResolvesEvidenceOnlyToWholeIds) {
    const std::string text =
        EntityInboxItem::write(Json::array({{{"name", "Ana"}, {"evidence_ref", "c4711"}}}), Json::array(),
                               Json::array(), {{"c4711", 4711}, {"c5", 5}});
    EXPECT_EQ(
        text,
        R"({"entities":[{"evidence_ref":"c4711","name":"Ana"}],"facts":[],"refs":{"c4711":4711,"c5":5},"relations":[]})");

    const Json refs = Json::parse(R"({"c1": 1, "big": 9223372036854775807, "huge": 9223372036854775808,
        "neg": -3, "float": 4711.0, "fraction": 1.5, "text": "1", "null": null})");
    struct Case {
        Json ref;
        std::optional<std::int64_t> chunk;
    };
    const Case cases[] = {
        {"c1", 1},
        {"big", INT64_MAX},
        {"huge", std::nullopt},
        {"neg", -3},
        {"float", std::nullopt},
        {"fraction", std::nullopt},
        {"text", std::nullopt},
        {"null", std::nullopt},
        {"c9", std::nullopt},
        {1, std::nullopt},
        {Json(), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EntityInboxItem::resolve(refs, c.ref), c.chunk) << c.ref.dump();
    EXPECT_FALSE(EntityInboxItem::resolve(Json::array({1}), "c1"));
}

} // namespace
