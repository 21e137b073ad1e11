// The texts recall sends as memory context, over a fixture memory, against reviewed files.
#include "KivroCore/Memory/DayParts.h"
#include "KivroCore/Memory/Recall/RecallText.h"
#include "KivroCore/Memory/Recall/RecallWindow.h"

#include "RecallFixture.h"

#include <nlohmann/json.hpp>

namespace kivro::test {
namespace {

using namespace MemoryRecall;

class RecallGoldenTest : public RecallFixture {
protected:
    std::vector<SegmentSummary> segmentsOf(const std::string& day) {
        auto range = DayParts::range(day, Calendar("Europe/Berlin"));
        return store->recall().segments(range->first, std::min(range->second, unix(kRecallNow)), 160, 3000);
    }
    std::vector<MemoryHit> hitsOf(double from, double to) {
        return store->recall().chunks(unix(from), unix(to), 4000);
    }

    MemoryTodo todo(std::string title, std::vector<std::string> people, std::optional<std::string> chat = {},
                    std::optional<double> due = {}) {
        MemoryTodo out;
        out.title = std::move(title);
        out.sourceApp = "Mail";
        out.people = std::move(people);
        out.chat = std::move(chat);
        if (due)
            out.due = unix(*due);
        return out;
    }
};

TEST_F(RecallGoldenTest, renderersOverTheFixture) {
    RecallFormat format(Calendar("Europe/Berlin"), "en_US");
    auto today = segmentsOf("2026-12-16");
    auto week = store->recall().segments(unix(1796875200), unix(kRecallNow), 160, 3000);
    auto hits = hitsOf(1797307200, kRecallNow);
    expectGolden("activity", activity(today, format));
    expectGolden("screen-time", screenTime(week));
    expectGolden("sites", sites(today));
    expectGolden("contacts", contacts(hits, format));
    for (const char* order : {"latest", "earliest", "relevance"}) {
        std::string out;
        for (const auto& [key, text] : messages(hits, std::nullopt, order, format))
            out += "=== " + key + "\n" + text + "\n\n";
        expectGolden(std::string("messages-") + order, out);
    }
    std::string mine;
    for (const auto& [key, text] : messages(hits, true, "relevance", format))
        mine += "=== " + key + "\n" + text + "\n\n";
    expectGolden("messages-from-me", mine);

    auto dana = store->knowledge().entityDetail(1);
    ASSERT_TRUE(dana);
    std::vector<MemoryTodo> open = {todo("Send Dana the PDF", {"Dana Lee"}), todo("Book the room", {"Carl"}),
                                    todo("Review budget slides", {"dana"})};
    expectGolden("describe-dana", describe(*dana, open, format));
    auto acme = store->knowledge().entityDetail(2);
    ASSERT_TRUE(acme);
    expectGolden("describe-acme", describe(*acme, {}, format));

    std::string sources;
    for (const MemoryHit& hit : store->recall().hits(std::vector<std::int64_t>{1, 8, 11, 12, 16}))
        sources += source(hit, format) + "\n";
    expectGolden("sources", sources);
}

struct PlanCase {
    const char* name;
    const char* question;
    nlohmann::json plan;
};

TEST_F(RecallGoldenTest, planExecution) {
    todos = {todo("Send Dana the PDF", {"Dana Lee"}, std::nullopt, 1797516000),
             todo("Answer Bea about the standup doc", {"Bea"}, "Team"), todo("Renew the passport", {})};
    const PlanCase cases[] = {
        {"activity-yesterday",
         "What did I do yesterday?",
         {{"needs_memory", true}, {"from", "2026-12-15"}, {"want", {"activity"}}}},
        {"activity-today-afternoon-app",
         "What did I do in Mail this afternoon?",
         {{"needs_memory", true},
          {"from", "2026-12-16"},
          {"part", "afternoon"},
          {"apps", {"Mail"}},
          {"want", {"activity", "time"}}}},
        {"today-time-sites-contacts",
         "Where did my time go today?",
         {{"needs_memory", true}, {"want", {"time", "sites", "contacts"}}}},
        {"team-messages-earliest",
         "What did the team say first?",
         {{"needs_memory", true},
          {"chats", {"team"}},
          {"want", {"messages", "contacts"}},
          {"order", "earliest"}}},
        {"person-and-todos",
         "What do I owe Dana?",
         {{"needs_memory", true}, {"people", {"Dana"}}, {"want", {"todos", "search"}}}},
        {"unknown-person",
         "What did Zed say?",
         {{"needs_memory", true}, {"people", {"Zed"}}, {"want", {"todos"}}}},
        {"search-last-48-hours",
         "budget review",
         {{"needs_memory", true},
          {"last_hours", 48},
          {"queries", {"budget review"}},
          {"want", {"search"}},
          {"order", "latest"}}},
        {"search-others-only",
         "what did people say about slides",
         {{"needs_memory", true}, {"queries", {"slides"}}, {"from_me", false}, {"want", {"when"}}}},
        {"sites-filter",
         "news sites today",
         {{"needs_memory", true}, {"sites", {"news.test"}}, {"want", {"sites"}}}},
        {"nothing-matches", "Anything about the zeppelin?", {{"needs_memory", true}}},
        {"before-first-capture",
         "What happened this month?",
         {{"needs_memory", true},
          {"from", "2026-12-01"},
          {"to", "2026-12-16"},
          {"want", {"activity"}},
          {"apps", {"Firefox"}}}},
    };
    for (const PlanCase& c : cases) {
        SCOPED_TRACE(c.name);
        expectGolden(std::string("plan-") + c.name, render(run(Plan(c.plan), c.question, *store, context())));
    }
}

TEST_F(RecallGoldenTest, heuristicPlans) {
    const char* questions[] = {"What did I do yesterday?", "Who did I talk to today?", "What do I owe Dana?",
                               "However the report went"};
    std::string out;
    for (const char* question : questions) {
        Plan plan = heuristicPlan(question, unix(kRecallNow), Calendar("Europe/Berlin"));
        out += std::string("##### ") + question + "\n" + render(run(plan, question, *store, context()));
    }
    expectGolden("heuristic", out);
}

TEST_F(RecallGoldenTest, pausedAndEmptyMemory) {
    MemoryRecall::Context paused = context();
    paused.pausedUntil = unix(kRecallNow + 3.5 * 3600);
    auto items =
        run(Plan(nlohmann::json{{"needs_memory", true}, {"want", {"todos"}}}), "todos", *store, paused);
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(items[0].source, "Memory note");
    EXPECT_TRUE(items[0].text.starts_with("Memory is paused until ")) << items[0].text;

    auto emptyFile = makeTempDir("empty") / "memory.sqlite";
    MemoryStore empty(emptyFile, false, [] { return unix(kRecallNow); });
    std::string out =
        render(run(Plan(nlohmann::json{{"needs_memory", true}}), "Anything?", empty, context()));
    expectGolden("plan-empty-store", out);
    EXPECT_TRUE(meaningQueries.empty()) << "an empty want with a note already held searches nothing";
}

} // namespace
} // namespace kivro::test
