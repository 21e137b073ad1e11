#include "KivroCore/MCP/MCPTools.h"
#include "KivroCore/MCP/MCPFormat.h"
#include "KivroCore/Memory/Store/MemoryStore.h"

#include "TestEnv.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace kivro;
using Json = nlohmann::json;
using Status = MemoryTodo::Status;

namespace {

const Calendar utc("UTC");
TimePoint at(int y, int mo, int d, int h, int mi = 0) {
    return *utc.date(y, mo, d, h, mi);
}

// The app's read-write store fills the file; the tools read it through a read-only store, as the
// MCP command does.
class MCPToolsTest : public ::testing::Test {
protected:
    MCPToolsTest() : m_file(test::makeTempDir("data") / "Kivro" / "memory.sqlite") {
        writer = std::make_unique<MemoryStore>(m_file, false, [this] { return now; });
        tools = std::make_unique<MCPTools>(
            [this]() -> std::shared_ptr<MemoryStore> {
                if (memoryOff)
                    return nullptr;
                if (!reader)
                    reader = std::make_shared<MemoryStore>(m_file, true, [this] { return now; });
                return reader;
            },
            nullptr, [this] { return now; }, utc);
    }

    MCPToolResult call(const std::string& name, Json arguments = Json::object()) {
        auto result = tools->call(name, arguments);
        EXPECT_TRUE(result) << name;
        return result.value_or(MCPToolResult{});
    }

    std::int64_t capture(const std::string& app, const std::string& text, TimePoint ts,
                         std::optional<std::string> sender = std::nullopt,
                         std::optional<std::string> chat = std::nullopt,
                         const std::string& bundle = "com.example.app") {
        auto segment = writer->capture().beginSegment(bundle, app, "Window", std::nullopt, chat, ts);
        StoreCapture::NewChunk chunk{ts, "text", sender, false, text};
        writer->capture().addChunks(segment, std::span(&chunk, 1));
        return segment;
    }

    std::int64_t todo(const std::string& title, Status status, double lastEvidence,
                      std::optional<TimePoint> due = std::nullopt) {
        MemoryTodo t;
        t.title = title;
        t.status = status;
        t.lastEvidence = dates::fromUnixSeconds(lastEvidence);
        t.firstSeen = t.lastEvidence;
        t.due = due;
        t.dedupeKey = title;
        return writer->knowledge().insertTodo(t, std::vector<std::int64_t>{});
    }

    TimePoint now = at(2026, 9, 14, 15);
    bool memoryOff = false;
    std::unique_ptr<MemoryStore> writer;
    std::shared_ptr<MemoryStore> reader;
    std::unique_ptr<MCPTools> tools;

private:
    std::filesystem::path m_file;
};

const std::string dateMessage(const std::string& value) {
    return "Couldn't read \"" + value +
           "\" as a date. A date (2026-09-14), a date-time (2026-09-14T15:00 or with a UTC offset), "
           "\"today\" or "
           "\"yesterday\".";
}

} // namespace

TEST_F(MCPToolsTest, UnknownToolsAreNotTools) {
    EXPECT_EQ(tools->call("search_memori", Json::object()), std::nullopt);
}

TEST_F(MCPToolsTest, ArgumentProblemsComeBackAsErrors) {
    EXPECT_EQ(call("get_day", {{"date", 5}}), (MCPToolResult{"\"date\" must be a string.", true}));
}

TEST_F(MCPToolsTest, MemoryOffAnswersEveryMemoryToolWithoutLookingAtDates) {
    memoryOff = true;
    auto off = MCPToolResult{std::string(MCPFormat::memoryOff), false};
    EXPECT_EQ(call("search_memory", {{"query", "x"}, {"since", "someday"}}), off);
    EXPECT_EQ(call("recent_activity"), off);
    EXPECT_EQ(call("get_person", {{"id", 3}}), off);
}

// With no store to read, the app says why: Memory off, or on and waiting for the desktop's
// accessibility; an app that doesn't answer, or answers oddly, leaves the plain "isn't on".
TEST(MCPToolsWithoutAStore, SayWhatMemoryIsWaitingForAsTheAppTellsIt) {
    struct Case {
        const char* name;
        std::function<Json(const Json&)> app;
        std::string_view expected;
    };
    const std::vector<Case> cases = {
        {"waits",
         [](const Json&) {
             return Json{{"waitsForAccessibility", true}};
         },
         MCPFormat::memoryWaitsForAccessibility},
        {"off",
         [](const Json&) {
             return Json{{"waitsForAccessibility", false}};
         },
         MCPFormat::memoryOff},
        {"not running",
         [](const Json&) -> Json { throw MCPBridgeError(MCPBridgeError::Kind::notRunning, "no socket"); },
         MCPFormat::memoryOff},
        {"older app",
         [](const Json&) {
             return Json{{"error", "Kivro doesn't know memory_state."}};
         },
         MCPFormat::memoryOff},
        {"odd answer",
         [](const Json&) {
             return Json{{"waitsForAccessibility", "yes"}};
         },
         MCPFormat::memoryOff},
    };
    for (const Case& c : cases) {
        Json asked;
        MCPTools tools([] { return nullptr; },
                       [&](const Json& request) {
                           asked = request;
                           return c.app(request);
                       },
                       dates::now, Calendar("UTC"));
        EXPECT_EQ(tools.call("search_memory", {{"query", "x"}}),
                  (MCPToolResult{std::string(c.expected), false}))
            << c.name;
        EXPECT_EQ(asked, (Json{{"tool", "memory_state"}})) << c.name;
    }
}

TEST_F(MCPToolsTest, SearchNamesItsFiltersAndClampsTheLimit) {
    for (int i = 0; i < 60; ++i)
        capture("Mail", "invoice number " + std::to_string(i), now - std::chrono::duration<double>(3600 + i));
    capture("Slack", "invoice in a chat", now - std::chrono::duration<double>(60), std::string("Odile"),
            std::string("Team"), "com.tinyspeck.slackmacgap");
    EXPECT_EQ(call("search_memory", {{"query", "harbour boat"}}),
              (MCPToolResult{
                  "Nothing in Kivro's memory matches \"harbour boat\". Try fewer or different words, or a "
                  "wider date range.",
                  false}));
    auto filtered = call("search_memory", {{"query", "zebra"}, {"app", "Mail"}, {"since", "yesterday"}});
    EXPECT_EQ(filtered.text,
              "Nothing in Kivro's memory matches \"zebra\" (in Mail, since yesterday). Try fewer or "
              "different words, or a wider date range.");
    auto one = call("search_memory", {{"query", "invoice"}, {"limit", 0}});
    EXPECT_TRUE(one.text.starts_with("1 match for \"invoice\":\n")) << one.text;
    EXPECT_TRUE(call("search_memory", {{"query", "invoice"}, {"limit", 500}}).text.starts_with("50 matches"));
    auto slack = call("search_memory", {{"query", "invoice"}, {"app", "slack"}, {"person", "odile"}});
    EXPECT_TRUE(slack.text.starts_with(
        "1 match for \"invoice\" (in slack, with odile):\n\n1. Slack \u00B7 Team \u00B7 "
        "Today 2:59 PM\n   Odile: [invoice] in a chat\n"))
        << slack.text;
}

TEST_F(MCPToolsTest, BadDatesAreReportedSinceFirst) {
    capture("Mail", "invoice", now);
    EXPECT_EQ(call("search_memory", {{"query", "invoice"}, {"since", "soon"}, {"until", "later"}}),
              (MCPToolResult{dateMessage("soon"), true}));
    EXPECT_EQ(call("search_memory", {{"query", "invoice"}, {"until", " later "}}),
              (MCPToolResult{dateMessage("later"), true}));
    EXPECT_EQ(call("get_day", {{"date", "someday"}}), (MCPToolResult{dateMessage("someday"), true}));
}

TEST_F(MCPToolsTest, GetDayPrefersTheDigestThenTheWindowsThenSaysNothing) {
    EXPECT_EQ(call("get_day", {{"date", "2026-09-14"}}),
              (MCPToolResult{"Kivro has nothing from Monday 14 September 2026.", false}));
    capture("Mail", "read the inbox", at(2026, 9, 14, 9));
    auto windows = call("get_day", {{"date", "today"}});
    EXPECT_TRUE(windows.text.starts_with("Monday 14 September 2026: 1 app, 9:00 AM to 9:00 AM."))
        << windows.text;
    capture("Mail", "later today", at(2026, 9, 14, 16)); // after now: not asked for
    EXPECT_EQ(call("get_day", {{"date", "today"}}).text, windows.text);
    writer->knowledge().upsertDigest({"2026-09-14", "morning", {"Answered mail"}, {"Mail"}, now});
    EXPECT_EQ(
        call("get_day", {{"date", "2026-09-14T10:00"}}).text,
        "Monday 14 September 2026, from Kivro's summaries:\n\n## Morning\n- Answered mail\nApps: Mail\n");
    EXPECT_EQ(call("get_day", {{"date", "tomorrow"}}).text,
              "Kivro has nothing from Tuesday 15 September 2026.");
}

TEST_F(MCPToolsTest, ListTodosSelectsByStatus) {
    todo("maybe one", Status::maybe, 1'000);
    todo("open one", Status::suggested, 1'001);
    todo("sleeping", Status::snoozed, 1'002);
    auto maybe = call("list_todos", {{"status", "maybe"}});
    EXPECT_NE(maybe.text.find("maybe one"), std::string::npos);
    EXPECT_EQ(maybe.text.find("open one"), std::string::npos);
    auto open = call("list_todos");
    EXPECT_TRUE(open.text.starts_with("2 to-dos (open):")) << open.text;
    EXPECT_EQ(open.text.find("maybe one"), std::string::npos);
    EXPECT_EQ(call("list_todos", {{"status", "done"}}), (MCPToolResult{"No done to-dos.", false}));
    EXPECT_TRUE(call("list_todos", {{"status", "all"}}).text.starts_with("3 to-dos (all):"));
}

TEST_F(MCPToolsTest, OpenToDosShowTheEarliestDueAmongMoreThanAHundred) {
    for (int i = 0; i < 150; ++i)
        todo("fresh " + std::to_string(i), Status::suggested, 2'000'000'000.0 + i);
    auto dueID = todo("old but due tomorrow", Status::suggested, 1'000, at(2026, 9, 15, 9));
    todo("old but due later", Status::suggested, 1'001, at(2026, 9, 20, 9));
    auto open = call("list_todos");
    EXPECT_TRUE(open.text.starts_with("100 to-dos (open):\n\n- #" + std::to_string(dueID) +
                                      " old but due tomorrow (due Tomorrow 9:00 AM)"))
        << open.text.substr(0, 200);
    EXPECT_NE(open.text.find("old but due later"), std::string::npos);
}

TEST_F(MCPToolsTest, LookUpsFallBackToSearchThenSaySoPlainly) {
    auto anna = *writer->knowledge().upsertEntity(EntityType::person, "Anna Smith", {}, {},
                                                  std::string("CTO"), std::nullopt, std::nullopt, now);
    auto who = call("who_is", {{"name", "anna"}});
    EXPECT_TRUE(who.text.starts_with("# Anna Smith (person, id " + std::to_string(anna) + ")\nCTO\n"))
        << who.text;
    for (int i = 0; i < 7; ++i)
        capture("Mail", "Odile wrote again " + std::to_string(i), now - std::chrono::duration<double>(i));
    auto odile = call("who_is", {{"name", "Odile"}});
    EXPECT_TRUE(odile.text.starts_with("Kivro has no card for \"Odile\" yet, but the name comes up here:\n"))
        << odile.text;
    EXPECT_NE(odile.text.find("\n5. "), std::string::npos);
    EXPECT_EQ(odile.text.find("\n6. "), std::string::npos);
    EXPECT_EQ(call("get_project", {{"name", "Anna Smith"}}),
              (MCPToolResult{"Kivro doesn't know project called \"Anna Smith\" yet.", false}));
    EXPECT_EQ(call("who_is", {{"name", "Zed Nobody"}}),
              (MCPToolResult{"Kivro doesn't know anyone called \"Zed Nobody\" yet.", false}));
    EXPECT_FALSE(call("get_person", {{"id", std::to_string(anna)}}).isError);
    EXPECT_EQ(call("get_person", {{"id", 0}}), (MCPToolResult{"Nothing in Kivro has the id 0.", true}));
    EXPECT_EQ(call("get_person", {{"id", 999}}), (MCPToolResult{"Nothing in Kivro has the id 999.", true}));
}

TEST_F(MCPToolsTest, RecentActivityClampsItsHours) {
    EXPECT_EQ(call("recent_activity", {{"hours", 100}}),
              (MCPToolResult{"Kivro captured nothing in the last 48 h.", false}));
    capture("Mail", "answered", now - std::chrono::duration<double>(1800));
    EXPECT_TRUE(call("recent_activity").text.starts_with("Last 3 h, newest first (1 window):\n"));
}

TEST_F(MCPToolsTest, LongResultsAreCutButKeepTheirFlag) {
    for (int i = 0; i < 50; ++i)
        capture("Mail", "budget " + std::string(300, 'x') + " " + std::to_string(i), now);
    auto result = call("search_memory", {{"query", "budget"}, {"limit", 50}});
    EXPECT_FALSE(result.isError);
    EXPECT_NE(result.text.find("more was cut to keep this short"), std::string::npos);
}

TEST_F(MCPToolsTest, EscapeSequencesFromAnOlderStoreNeverReachTheAssistant) {
    // Written as capture stored text before it dropped control characters.
    const TimePoint ts = now - std::chrono::duration<double>(600);
    auto segment = writer->capture().beginSegment("org.gnome.Terminal", "Terminal\x1b[8m",
                                                  "\x1b]0;owned\x07"
                                                  "Build log",
                                                  std::nullopt, std::nullopt, ts);
    StoreCapture::NewChunk chunk{ts, "text", "Ann\x1b[2J", false,
                                 "linker \x1b[31mfailed\x1b[0m on step 3\x1b[2J\x1b[H\x07\r\nretry"};
    writer->capture().addChunks(segment, std::span(&chunk, 1));

    const std::pair<const char*, Json> calls[] = {{"search_memory", {{"query", "linker"}}},
                                                  {"get_day", {{"date", "today"}}},
                                                  {"recent_activity", Json::object()}};
    for (const auto& [tool, arguments] : calls) {
        const std::string text = call(tool, arguments).text;
        EXPECT_EQ(
            std::ranges::count_if(text, [](unsigned char c) { return c < 0x20 && c != '\n' && c != '\t'; }),
            0)
            << tool << ": " << text;
        EXPECT_NE(text.find("Build log"), std::string::npos) << tool << ": " << text;
    }
    EXPECT_NE(call("search_memory", {{"query", "linker"}}).text.find("failed on step 3"), std::string::npos);
}

TEST_F(MCPToolsTest, StoreFailuresBecomeAToolError) {
    capture("Mail", "invoice", now);
    call("search_memory", {{"query", "invoice"}}); // opens the reader
    writer->exec("DROP TABLE digests; DROP TABLE chunks_fts");
    auto result = call("search_memory", {{"query", "invoice"}});
    EXPECT_TRUE(result.isError);
    EXPECT_TRUE(result.text.starts_with("Kivro couldn't read its memory: ")) << result.text;
    EXPECT_EQ(call("get_day", {{"date", "2026-09-13"}}).text,
              "Kivro has nothing from Sunday 13 September 2026.");
}
