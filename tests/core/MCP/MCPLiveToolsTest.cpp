#include "AppListener.h"

#include "KivroCore/Chat/Reminder.h"
#include "KivroCore/MCP/MCPSocketBridge.h"
#include "KivroCore/MCP/MCPTools.h"
#include "KivroCore/Support/FolderLock.h"
#include "KivroCore/Support/UnixSocket.h"

#include "TestEnv.h"

#include <gtest/gtest.h>

using namespace kivro;
using Json = nlohmann::json;
namespace fs = std::filesystem;

namespace {

const Calendar utc("UTC");
TimePoint at(int y, int mo, int d, int h, int mi = 0) {
    return *utc.date(y, mo, d, h, mi);
}

const char* notRunning = "Kivro isn't running, so it can't do that right now. Open Kivro and try again.";
const char* noAnswer = "Kivro didn't answer. Try again in a moment.";

Json requestOf(const std::string& line) {
    EXPECT_TRUE(line.starts_with("mcp\t")) << line;
    return Json::parse(line.substr(4));
}

// The live tools over the real socket bridge, with a listener standing in for the app.
class MCPLiveTools : public ::testing::Test {
protected:
    MCPLiveTools() : socketPath((test::makeTempDir("run") / "agent.sock").string()) {}

    MCPTools tools() {
        return MCPTools([] { return std::shared_ptr<MemoryStore>(); },
                        [this](const Json& request) { return MCPSocketBridge::send(request, socketPath, 1); },
                        [this] { return now; }, utc);
    }

    std::unique_ptr<test::AppListener> answer(std::string reply) {
        return std::make_unique<test::AppListener>(socketPath, [reply](const std::string&) { return reply; });
    }

    std::string socketPath;
    TimePoint now = at(2026, 9, 14, 15);
};

} // namespace

TEST_F(MCPLiveTools, ClipboardClampsItsLimitAndReadsTheReply) {
    auto app = answer(
        R"({"items":[{"kind":"link","text":"https://example.com/a","date":1789390800,"pinned":false,"app":"Firefox"}]})"
        "\n");
    auto t = tools();
    auto result = t.call("get_clipboard", {{"limit", 0}});
    EXPECT_EQ(*result, (MCPToolResult{
                           "1 clipboard item, newest first:\n\n1. link \u00B7 Firefox \u00B7 Today 1:00 PM\n"
                           "   https://example.com/a\n",
                           false}));
    t.call("get_clipboard", {{"limit", 99}});
    t.call("get_clipboard", Json::object());
    auto requests = app->requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requestOf(requests[0]), (Json{{"tool", "get_clipboard"}, {"limit", 1}}));
    EXPECT_EQ(requestOf(requests[1])["limit"], 50);
    EXPECT_EQ(requestOf(requests[2])["limit"], 10);
}

TEST_F(MCPLiveTools, ClipboardOffEmptyAndErrorReplies) {
    {
        auto app = answer(R"({"off":true,"items":[{"kind":"text"}]})"
                          "\n");
        EXPECT_EQ(*tools().call("get_clipboard", Json::object()),
                  (MCPToolResult{"Clipboard history is turned off in Kivro.", false}));
    }
    {
        auto app = answer(R"({"off":false,"items":[]})"
                          "\n");
        EXPECT_EQ(*tools().call("get_clipboard", Json::object()),
                  (MCPToolResult{"The clipboard history is empty.", false}));
    }
    {
        auto app = answer(R"({"error":"Kivro couldn't answer."})"
                          "\n");
        EXPECT_EQ(*tools().call("get_clipboard", Json::object()),
                  (MCPToolResult{"Kivro couldn't answer.", true}));
    }
}

TEST_F(MCPLiveTools, ReminderAtABareDateIsNineInTheMorning) {
    auto app = answer(R"({"ok":true})"
                      "\n");
    auto result = tools().call("add_reminder", {{"text", "  call Yuki "}, {"at", "2026-09-15"}});
    EXPECT_EQ(*result, (MCPToolResult{"Reminder set for Tomorrow 9:00 AM: call Yuki", false}));
    auto sent = requestOf(app->requests().at(0));
    EXPECT_EQ(sent["tool"], "add_reminder");
    EXPECT_EQ(sent["reminder"]["text"], "call Yuki");
    EXPECT_EQ(sent["reminder"]["done"], false);
    EXPECT_DOUBLE_EQ(sent["reminder"]["due"].get<double>(), dates::referenceSeconds(at(2026, 9, 15, 9)));
    EXPECT_FALSE(sent["reminder"].contains("repeats"));
    EXPECT_EQ(sent["reminder"]["id"].get<std::string>().size(), 36u);
}

TEST_F(MCPLiveTools, RemindersInThePastAreRefusedWithinAMinute) {
    auto app = answer(R"({"ok":true})"
                      "\n");
    auto t = tools();
    EXPECT_FALSE(t.call("add_reminder", {{"text", "x"}, {"at", "2026-09-14T14:59:30Z"}})->isError);
    EXPECT_EQ(*t.call("add_reminder", {{"text", "x"}, {"at", "2026-09-14T14:58:00Z"}}),
              (MCPToolResult{"That time has already passed.", true}));
    EXPECT_EQ(
        *t.call("add_reminder", {{"text", "x"}, {"at", "soonish"}}),
        (MCPToolResult{"Couldn't read \"soonish\" as a time. Use a date-time like 2026-09-15T15:00.", true}));
    EXPECT_EQ(app->requests().size(), 1u);
}

TEST_F(MCPLiveTools, RemindersWithoutATimeGoThroughTheParser) {
    auto app = answer(R"({"ok":true})"
                      "\n");
    auto t = tools();
    // 15:00 is not after now (15:00), so the parser moves it to tomorrow.
    EXPECT_EQ(*t.call("add_reminder", {{"text", "call Yuki at 3pm"}}),
              (MCPToolResult{"Reminder set for Tomorrow 3:00 PM: Call Yuki", false}));
    EXPECT_EQ(*t.call("add_reminder", {{"text", "Remind me every day at 4pm to call Yuki"}}),
              (MCPToolResult{"Reminder set for Today 4:00 PM (every day): Call Yuki", false}));
    for (const char* text : {"Remind me to stretch", "reminders are nice"})
        EXPECT_EQ(
            t.call("add_reminder", {{"text", text}})->text,
            "When should Kivro remind them? Pass \"at\" as a date-time like 2026-09-15T15:00, or put the "
            "time in the text (\"call Yuki at 3pm\").")
            << text;
    ASSERT_EQ(app->requests().size(), 2u);
    // What travels to the app is the reminders file's own element.
    Json first = requestOf(app->requests()[0])["reminder"];
    Reminder sent = Reminder::fromJson(first);
    EXPECT_EQ(sent.due, at(2026, 9, 15, 15));
    EXPECT_EQ(sent.text, "Call Yuki");
    EXPECT_EQ(first, sent.toJson());
    EXPECT_FALSE(first.contains("repeats"));
    EXPECT_EQ(requestOf(app->requests()[1])["reminder"]["repeats"], (Json{{"daily", Json::object()}}));
}

TEST_F(MCPLiveTools, MarkDoneUsesTheTitleWhenGiven) {
    {
        auto app = answer(R"({"title":"Send the invoice","note":"It was already done."})"
                          "\n");
        EXPECT_EQ(*tools().call("mark_todo_done", {{"id", "5"}}),
                  (MCPToolResult{"Marked done: Send the invoice", false}));
        EXPECT_EQ(requestOf(app->requests()[0]), (Json{{"tool", "mark_todo_done"}, {"id", 5}}));
    }
    {
        auto app = answer(R"({"ok":true})"
                          "\n");
        EXPECT_EQ(*tools().call("mark_todo_done", {{"id", 5}}),
                  (MCPToolResult{"Marked done: to-do #5", false}));
    }
}

TEST_F(MCPLiveTools, AnUnreachableOrSilentAppIsReported) {
    EXPECT_EQ(*tools().call("mark_todo_done", {{"id", 5}}), (MCPToolResult{notRunning, true}));
    MCPTools noBridge([] { return std::shared_ptr<MemoryStore>(); }, nullptr, [this] { return now; }, utc);
    EXPECT_EQ(*noBridge.call("get_clipboard", Json::object()), (MCPToolResult{notRunning, true}));
    auto silent = std::make_unique<test::AppListener>(socketPath, [](const std::string&) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        return std::string();
    });
    EXPECT_EQ(*tools().call("get_clipboard", Json::object()), (MCPToolResult{noAnswer, true}));
}

// A Kivro that holds its data folder but has no socket there (its disk went read-only, say) runs:
// the AI app hears that, and why, rather than that it should open Kivro.
TEST_F(MCPLiveTools, AKivroRunningWithoutItsSocketIsNotCalledAbsent) {
    FolderLock running(fs::path(socketPath).parent_path());
    ASSERT_EQ(running.acquire(), FolderLock::Outcome::held);
    const MCPToolResult expected{"Kivro is running, but it can't take requests from AI apps right now: its "
                                 "connection for AI apps isn't open yet. It connects again on its own once "
                                 "it can; try again then.",
                                 true};
    EXPECT_EQ(*tools().call("add_reminder", {{"text", "call Yuki at 3pm"}}), expected);
    EXPECT_EQ(*tools().call("get_clipboard", Json::object()), expected);
    // A socket left by an earlier run, which nobody listens on, is no different.
    test::writeFile(socketPath, "");
    EXPECT_EQ(*tools().call("mark_todo_done", {{"id", 5}}), expected);
}

struct ReplyCase {
    const char* name;
    std::string bytes;
    std::optional<Json> reply; // nothing: noAnswer
};

void PrintTo(const ReplyCase& c, std::ostream* os) {
    *os << c.name;
}

class MCPSocketBridgeReplies : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(MCPSocketBridgeReplies, ReadOneObjectFromTheFirstLine) {
    std::string path = (test::makeTempDir("run") / "agent.sock").string();
    test::AppListener app(path, [](const std::string&) { return GetParam().bytes; });
    if (GetParam().reply) {
        EXPECT_EQ(MCPSocketBridge::send({{"tool", "x"}}, path, 2), *GetParam().reply);
    } else {
        try {
            MCPSocketBridge::send({{"tool", "x"}}, path, 2);
            FAIL();
        } catch (const MCPBridgeError& error) {
            EXPECT_EQ(error.kind(), MCPBridgeError::Kind::noAnswer);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, MCPSocketBridgeReplies,
    ::testing::Values(ReplyCase{"object_and_newline", "{\"ok\":true}\n", Json{{"ok", true}}},
                      ReplyCase{"object_without_newline", "{\"ok\":true}", Json{{"ok", true}}},
                      ReplyCase{"more_after_the_line", "{\"a\":1}\n{\"b\":2}\ngarbage", Json{{"a", 1}}},
                      ReplyCase{"escaped_slash", "{\"u\":\"a\\/b\"}\n", Json{{"u", "a/b"}}},
                      ReplyCase{"array", "[]\n", std::nullopt},
                      ReplyCase{"not_json", "hello\n", std::nullopt},
                      ReplyCase{"nothing", "", std::nullopt}));

// The app listens on any path its socket address holds; a long home must not hide it.
TEST(MCPSocketBridge, ReachesTheAppOnEveryPathItCanListenOn) {
    const fs::path base = test::makeTempDir("run");
    for (const std::size_t length : {std::size_t(104), unixsocket::maxPathBytes}) {
        SCOPED_TRACE(length);
        const std::string tail = "/agent.sock";
        const std::size_t padding = length - base.string().size() - tail.size() - 1;
        const fs::path folder = base / std::string(padding, 'h');
        fs::create_directories(folder);
        const std::string path = (folder / "agent.sock").string();
        ASSERT_EQ(path.size(), length);
        test::AppListener app(path, [](const std::string&) { return std::string("{\"ok\":true}\n"); });
        EXPECT_EQ(MCPSocketBridge::send({{"tool", "x"}}, path, 2), (Json{{"ok", true}}));
    }
}

TEST(MCPSocketBridge, LongPathsAndMissingSocketsAreNotRunning) {
    std::string longPath = "/tmp/" + std::string(unixsocket::maxPathBytes - 4, 'x');
    for (const std::string& path : {longPath, (test::makeTempDir("run") / "agent.sock").string()}) {
        try {
            MCPSocketBridge::send({{"tool", "x"}}, path, 1);
            FAIL() << path;
        } catch (const MCPBridgeError& error) {
            EXPECT_EQ(error.kind(), MCPBridgeError::Kind::notRunning);
        }
    }
}

TEST(MCPSocketBridge, ASilentPeerIsGivenUpOnAtTheLimit) {
    std::string path = (test::makeTempDir("run") / "agent.sock").string();
    test::AppListener app(path, [](const std::string&) {
        for (int i = 0; i < 30; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return std::string("{}\n");
    });
    auto started = std::chrono::steady_clock::now();
    EXPECT_THROW(MCPSocketBridge::send({{"tool", "x"}}, path, 1), MCPBridgeError);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1900));
}
