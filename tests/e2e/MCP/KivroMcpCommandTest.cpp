// The built kivro-mcp, run as an AI app runs it: a child process under the test's private home,
// spoken to in JSON-RPC lines on its standard input and output.
#include "AppListener.h"
#include "KivroCore/Chat/Reminder.h"

#include "KivroCore/Memory/Store/MemoryStore.h"
#include "KivroCore/Support/Files.h"
#include "KivroCore/Support/Paths.h"
#include "KivroCore/Support/Version.h"

#include "ScratchDisk.h"
#include "TestEnv.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kivro;
using Json = nlohmann::json;
namespace fs = std::filesystem;

namespace {

class McpProcess final {
public:
    // With `terminalInput` its standard input is a terminal, as when a person starts it by hand.
    explicit McpProcess(std::vector<std::string> arguments = {}, bool terminalInput = false) {
        int in[2], out[2], err[2];
        if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe");
        if (terminalInput) {
            // in[1] is the terminal's side we type on, in[0] the side the program reads.
            if (::openpty(&in[1], &in[0], nullptr, nullptr, nullptr) != 0)
                throw std::runtime_error("openpty");
            ::fcntl(in[0], F_SETFD, FD_CLOEXEC);
            ::fcntl(in[1], F_SETFD, FD_CLOEXEC);
        } else if (::pipe2(in, O_CLOEXEC) != 0) {
            throw std::runtime_error("pipe");
        }
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            ::dup2(err[1], 2);
            std::vector<char*> argv{const_cast<char*>(KIVRO_MCP_PROGRAM)};
            for (std::string& argument : arguments)
                argv.push_back(argument.data());
            argv.push_back(nullptr);
            ::execv(KIVRO_MCP_PROGRAM, argv.data());
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        ::close(err[1]);
        m_in = in[1];
        m_out = out[0];
        m_err = err[0];
        ::fcntl(m_err, F_SETFL, O_NONBLOCK);
    }

    ~McpProcess() {
        closeInput();
        if (m_out >= 0)
            ::close(m_out);
        ::close(m_err);
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }

    void send(const std::string& line) { sendBytes(line + "\n"); }

    void sendBytes(std::string_view bytes) {
        std::string_view rest(bytes);
        while (!rest.empty()) {
            ssize_t n = ::write(m_in, rest.data(), rest.size());
            ASSERT_GT(n, 0);
            rest.remove_prefix(static_cast<std::size_t>(n));
        }
    }

    // The next reply line, or nothing when none comes within the wait.
    std::optional<std::string> reply(int waitMs = 10'000) {
        while (true) {
            if (std::size_t newline = m_buffer.find('\n'); newline != std::string::npos) {
                std::string line = m_buffer.substr(0, newline);
                m_buffer.erase(0, newline + 1);
                return line;
            }
            pollfd ready{m_out, POLLIN, 0};
            if (::poll(&ready, 1, waitMs) <= 0)
                return std::nullopt;
            char chunk[65536];
            ssize_t n = ::read(m_out, chunk, sizeof chunk);
            if (n <= 0)
                return std::nullopt;
            m_buffer.append(chunk, static_cast<std::size_t>(n));
        }
    }

    Json call(int id, const std::string& tool, Json arguments = Json::object()) {
        send(Json{{"jsonrpc", "2.0"},
                  {"id", id},
                  {"method", "tools/call"},
                  {"params", {{"name", tool}, {"arguments", arguments}}}}
                 .dump());
        auto line = reply();
        EXPECT_TRUE(line) << tool;
        return line ? Json::parse(*line) : Json();
    }

    // Everything on standard output up to its end.
    std::string allOutput() {
        std::string out = m_buffer;
        m_buffer.clear();
        char chunk[4096];
        ssize_t n;
        while ((n = ::read(m_out, chunk, sizeof chunk)) > 0)
            out.append(chunk, static_cast<std::size_t>(n));
        return out;
    }

    int errorFd() const { return m_err; }

    std::string errors() {
        std::string out;
        char chunk[4096];
        ssize_t n;
        while ((n = ::read(m_err, chunk, sizeof chunk)) > 0)
            out.append(chunk, static_cast<std::size_t>(n));
        return out;
    }

    void closeInput() {
        if (m_in >= 0)
            ::close(m_in);
        m_in = -1;
    }

    void closeOutput() {
        ::close(m_out);
        m_out = -1;
    }

    // The exit status, waiting at most a few seconds; nothing when it is still running.
    std::optional<int> exitStatus() {
        for (int i = 0; i < 100; ++i) {
            int status = 0;
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            ::usleep(50'000);
        }
        return std::nullopt;
    }

private:
    pid_t m_pid = -1;
    int m_in = -1;
    int m_out = -1;
    int m_err = -1;
    std::string m_buffer;
};

std::string text(const Json& reply) {
    return reply["result"]["content"][0]["text"];
}

void makeFixtureDatabase() {
    fs::path folder = paths::productFolder();
    files::createDirectories(folder, 0700);
    std::string command = "sqlite3 '" + (folder / "memory.sqlite").string() + "' < '" +
                          (test::sourceDir() / "tests/fixtures/mcp-memory.sql").string() + "' > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
}

const char* memoryOff =
    "Kivro's Memory isn't on, so there's nothing to look up yet. Turn on Memory in Kivro (Settings "
    "\u2192 Memory): it remembers what's on screen, on this computer only.";

} // namespace

TEST(KivroMcp, AnswersPingAndListsTheTenTools) {
    McpProcess mcp;
    mcp.send(R"({"jsonrpc":"2.0","id":1,"method":"ping"})");
    mcp.send(R"({"jsonrpc":"2.0","id":2,"method":"tools/list"})");
    EXPECT_EQ(mcp.reply(), R"({"id":1,"jsonrpc":"2.0","result":{}})");
    auto list = Json::parse(*mcp.reply());
    EXPECT_EQ(list["result"]["tools"].size(), 10u);
    mcp.closeInput();
    EXPECT_EQ(mcp.exitStatus(), 0);
    EXPECT_EQ(mcp.errors(), "");
}

TEST(KivroMcp, WorksWithoutAProductFolderAndMakesTheLogOnTheFirstCall) {
    fs::path folder = paths::productFolder();
    ASSERT_FALSE(fs::exists(folder));
    McpProcess mcp({"ignored", "arguments"});
    mcp.send(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18"}})");
    auto init = Json::parse(*mcp.reply());
    EXPECT_EQ(init["result"]["protocolVersion"], "2025-06-18");
    EXPECT_EQ(init["result"]["serverInfo"]["version"], "0.1.0");
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_EQ(text(mcp.call(2, "search_memory", {{"query", "invoice"}})), memoryOff);
    auto live = mcp.call(3, "get_clipboard");
    EXPECT_EQ(text(live), "Kivro isn't running, so it can't do that right now. Open Kivro and try again.");
    EXPECT_EQ(live["result"]["isError"], true);
    EXPECT_EQ(*files::permissions(folder), 0700u);
    EXPECT_EQ(*files::permissions(folder / "mcp-requests.jsonl"), 0600u);
    std::string log = test::readFile(folder / "mcp-requests.jsonl");
    EXPECT_NE(log.find("\"tool\":\"search_memory\"}\n"), std::string::npos);
    EXPECT_NE(log.find("\"tool\":\"get_clipboard\"}\n"), std::string::npos);
    EXPECT_EQ(mcp.errors(), "");
}

TEST(KivroMcp, FindsADatabaseMadeAfterItStarted) {
    McpProcess mcp;
    EXPECT_EQ(text(mcp.call(1, "get_day", {{"date", "2026-09-14"}})), memoryOff);
    makeFixtureDatabase();
    auto day = mcp.call(2, "get_day", {{"date", "2026-09-14"}});
    EXPECT_EQ(text(day),
              "Monday 14 September 2026, from Kivro's summaries:\n\n## Morning\n- Answered the harbour "
              "invoice mail\n- Chatted with Odile\nApps: Mail, WhatsApp\n");
    auto search = text(mcp.call(3, "search_memory", {{"query", "invoice"}, {"app", "whatsapp"}}));
    EXPECT_TRUE(search.starts_with(
        "1 match for \"invoice\" (in whatsapp):\n\n1. WhatsApp \u00B7 Odile Martin \u00B7 "))
        << search;
    // The sender is the chat itself, so no speaker is named.
    EXPECT_NE(search.find("\n   Can you send the signed [invoice] before Friday?\n"), std::string::npos)
        << search;
    auto who = text(mcp.call(4, "who_is", {{"name", "odile"}}));
    EXPECT_TRUE(
        who.starts_with("# Odile Martin (person, id 1)\nProject lead at Harbour Co\nAlso called: Odile\n"))
        << who;
    EXPECT_NE(who.find("- Harbour Project (project, works on, id 2)"), std::string::npos);
    auto project = text(mcp.call(5, "get_project", {{"name", "harbour"}}));
    EXPECT_NE(project.find("- deadline: Friday"), std::string::npos) << project;
    auto todos = text(mcp.call(6, "list_todos"));
    EXPECT_TRUE(todos.starts_with("1 to-do (open):\n\n- #1 Send the signed invoice to Odile (due ")) << todos;
    EXPECT_TRUE(text(mcp.call(7, "list_todos", {{"status", "done"}}))
                    .starts_with("1 to-do (done):\n\n- #2 Book the ferry"));
    auto recent = text(mcp.call(8, "recent_activity", {{"hours", 1}}));
    EXPECT_NE(recent.find("Firefox \u00B7 harbour.example"), std::string::npos) << recent;
    auto person = mcp.call(9, "get_person", {{"id", 2}});
    EXPECT_TRUE(text(person).starts_with("# Harbour Project (project, id 2)"));
    EXPECT_EQ(mcp.errors(), "");
}

// Memory is on, as the file shows: the AI app hears why it cannot be read, not that Memory is off.
TEST(KivroMcp, ADatabaseThatCannotBeReadIsReportedOnEveryCallAndStillAnswered) {
    fs::path folder = paths::productFolder();
    const fs::path url = folder / "memory.sqlite";
    struct Case {
        const char* name;
        std::function<void()> make;
        std::string reason;
    };
    const Case cases[] = {
        {"damaged", [&] { test::writeFile(url, std::string(4096, 'x')); }, "file is not a database"},
        {"a folder", [&] { fs::create_directories(url); },
         url.string() + " is a folder, not a database file"},
    };
    for (const Case& unreadable : cases) {
        SCOPED_TRACE(unreadable.name);
        fs::remove_all(url);
        files::createDirectories(folder, 0700);
        unreadable.make();
        McpProcess mcp;
        for (int id : {1, 2}) {
            const Json reply =
                id == 1 ? mcp.call(id, "search_memory", {{"query", "x"}}) : mcp.call(id, "recent_activity");
            EXPECT_EQ(text(reply), "Kivro couldn't read its memory: " + unreadable.reason);
            EXPECT_EQ(reply["result"]["isError"], true);
        }
        // Each call's line is on standard error by the time its answer came; a loaded machine may
        // still be handing it over.
        std::string errors;
        for (int waits = 0; waits < 200 && std::count(errors.begin(), errors.end(), '\n') < 2; ++waits) {
            errors += mcp.errors();
            pollfd readable{mcp.errorFd(), POLLIN, 0};
            ::poll(&readable, 1, 50);
        }
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 2) << errors;
        EXPECT_TRUE(errors.starts_with("kivro-mcp: couldn't open memory: " + unreadable.reason + "\n"))
            << errors;
    }
    EXPECT_TRUE(fs::is_directory(url)) << "left as it is";
}

// A file damaged inside: kivro-mcp says so, tells the app (which checks the file and sets it
// aside), and opens the file again at each call, so it reads the new store once the app has.
TEST(KivroMcp, DamageMetInsideTheDatabaseIsSaidAndTheNextCallOpensTheFileAgain) {
    const fs::path url = paths::productFolder() / "memory.sqlite";
    {
        MemoryStore seeded(url, false);
        const auto segment = seeded.capture().beginSegment("b", "Editor", "Notes", std::nullopt, std::nullopt,
                                                           dates::fromUnixSeconds(1'700'000'000));
        std::vector<StoreCapture::NewChunk> chunks;
        for (int i = 0; i < 1500; ++i)
            chunks.push_back({dates::fromUnixSeconds(1'700'000'000 + i), "text", std::nullopt, false,
                              "invoice number " + std::to_string(i) + " " +
                                  std::string(static_cast<std::size_t>(i % 90), 'w')});
        seeded.capture().addChunks(segment, chunks);
    }
    test::AppListener app((paths::productFolder() / "agent.sock").string(),
                          [](const std::string&) -> std::string { return "{\"ok\":true}\n"; });
    McpProcess mcp;
    EXPECT_TRUE(text(mcp.call(1, "search_memory", {{"query", "invoice"}})).starts_with("10 matches"));
    EXPECT_TRUE(app.requests().empty());
    fs::resize_file(url, fs::file_size(url) / 2);
    EXPECT_EQ(text(mcp.call(2, "search_memory", {{"query", "invoice"}})),
              "Kivro couldn't read its memory: database disk image is malformed");
    EXPECT_EQ(app.requests(), std::vector<std::string>{"mcp\t{\"tool\":\"memory_damaged\"}"});
    fs::rename(url, url.string() + ".damaged"); // as the app sets it aside
    { MemoryStore fresh(url, false); }
    const std::string search = text(mcp.call(3, "search_memory", {{"query", "invoice"}}));
    EXPECT_TRUE(search.starts_with("Nothing in Kivro's memory matches \"invoice\"")) << search;
    ::usleep(100'000);
    const std::string errors = mcp.errors();
    EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
    EXPECT_NE(errors.find(": database disk image is malformed\n"), std::string::npos) << errors;
}

// The app sets a damaged database aside and starts a new one while an AI app's kivro-mcp runs:
// the command lets the old file go and reads the new one, never the file set aside.
TEST(KivroMcp, ADatabaseSetAsideIsLetGoAndItsReplacementRead) {
    makeFixtureDatabase();
    const fs::path url = paths::productFolder() / "memory.sqlite";
    McpProcess mcp;
    EXPECT_TRUE(text(mcp.call(1, "search_memory", {{"query", "invoice"}})).starts_with("2 matches"));
    fs::rename(url, url.string() + ".damaged");
    EXPECT_EQ(text(mcp.call(2, "search_memory", {{"query", "invoice"}})), memoryOff) << "set aside";
    { MemoryStore fresh(url, false); } // the new, empty store
    const std::string search = text(mcp.call(3, "search_memory", {{"query", "invoice"}}));
    EXPECT_TRUE(search.starts_with("Nothing in Kivro's memory matches \"invoice\"")) << search;
    mcp.closeInput();
    EXPECT_EQ(mcp.exitStatus(), 0);
    EXPECT_EQ(mcp.errors(), "");
}

TEST(KivroMcp, OnAFullOrReadOnlyDiskMemoryIsStillSearched) {
    test::ScratchDisk disk(paths::productFolder(), 4 << 20);
    KIVRO_NEEDS_SCRATCH_DISK(disk);
    makeFixtureDatabase();
    for (const test::Refusal refusal : test::kRefusals) {
        SCOPED_TRACE(test::name(refusal));
        disk.refuse(refusal);
        McpProcess mcp;
        const std::string search = text(mcp.call(1, "search_memory", {{"query", "invoice"}}));
        EXPECT_TRUE(search.starts_with("2 matches for \"invoice\"")) << search;
        EXPECT_TRUE(text(mcp.call(2, "list_todos")).starts_with("1 to-do (open):"))
            << "and again on the next call";
        mcp.closeInput();
        EXPECT_EQ(mcp.exitStatus(), 0);
        disk.allow(refusal);
    }
}

TEST(KivroMcp, LiveToolsReachTheAppOverTheAgentSocket) {
    fs::path folder = paths::productFolder();
    files::createDirectories(folder, 0700);
    test::AppListener app((folder / "agent.sock").string(), [](const std::string& line) -> std::string {
        if (line.find("mark_todo_done") != std::string::npos)
            return R"({"title":"Send the signed invoice to Odile"})"
                   "\n";
        if (line.find("add_reminder") != std::string::npos)
            return R"({"ok":true})"
                   "\n";
        return R"({"items":[{"kind":"text","text":"copied words","date":1789390800,"pinned":true}]})"
               "\n";
    });
    McpProcess mcp;
    EXPECT_EQ(text(mcp.call(1, "mark_todo_done", {{"id", 1}})),
              "Marked done: Send the signed invoice to Odile");
    auto clip = text(mcp.call(2, "get_clipboard", {{"limit", 3}}));
    EXPECT_TRUE(clip.starts_with("1 clipboard item, newest first:\n\n1. text \u00B7 ")) << clip;
    EXPECT_NE(clip.find(" \u00B7 pinned\n   copied words\n"), std::string::npos);
    auto reminder = text(mcp.call(3, "add_reminder", {{"text", "call Yuki at 3pm"}}));
    EXPECT_TRUE(reminder.starts_with("Reminder set for ")) << reminder;
    EXPECT_TRUE(reminder.ends_with(" 3:00 PM: Call Yuki")) << reminder;
    auto requests = app.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(Json::parse(requests[1].substr(4)), (Json{{"tool", "get_clipboard"}, {"limit", 3}}));
    // The app reads the reminder with the reminders file's own decoder.
    Reminder sent = Reminder::fromJson(Json::parse(requests[2].substr(4)).at("reminder"));
    EXPECT_EQ(sent.text, "Call Yuki");
    EXPECT_EQ(Calendar::current().format(sent.due, "HH:mm:ss"), "15:00:00");
    EXPECT_GT(sent.due, dates::now());
}

TEST(KivroMcp, BadInputGetsAtMostOneReplyPerLineAndNeverStopsIt) {
    McpProcess mcp;
    std::string emptyObjects = "[{}";
    while (emptyObjects.size() < 7 * 1000 * 1000)
        emptyObjects += ",{}";
    emptyObjects += "]";
    std::vector<std::pair<std::string, bool>> lines = {
        {"not json", true},
        {std::string("{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"ping\",\"x\":\"\xff\"}"), true},
        {"", false},
        {R"({"jsonrpc":"2.0","method":"notifications/initialized"})", false},
        {std::string(200'000, '['), true},
        {"{\"jsonrpc\":\"2.0\",\"id\":2,\"method\":\"ping\",\"pad\":\"" + std::string(7 * 1024 * 1024, 'y') +
             "\"}",
         true},
        // Past 8 MiB a line is dropped unread, however valid.
        {"{\"jsonrpc\":\"2.0\",\"id\":9,\"method\":\"ping\",\"pad\":\"" + std::string(9 * 1024 * 1024, 'y') +
             "\"}",
         true},
        {R"([1,{"jsonrpc":"2.0","method":"x"},{"jsonrpc":"2.0","id":3,"method":"tools/call","params":{"name":"get_day","arguments":{"date":[]}}}])",
         true},
        {R"({"jsonrpc":"2.0","id":4,"method":"tools/call","params":{"name":"search_memory","arguments":{"query":{"deep":[1,2]},"limit":"many"}}})",
         true},
        {R"({"jsonrpc":"2.0","id":5,"method":"nope"})", true},
        {R"({"jsonrpc":"2.0","id":6,"method":"ping"})", true},
        // Within the length bound, but each value costs far more than its three bytes.
        {emptyObjects, true},
    };
    int expected = 0;
    for (const auto& [line, answered] : lines) {
        mcp.send(line);
        expected += answered ? 1 : 0;
    }
    std::vector<Json> replies;
    for (int i = 0; i < expected; ++i) {
        auto line = mcp.reply();
        ASSERT_TRUE(line) << "reply " << i;
        replies.push_back(Json::parse(*line));
    }
    EXPECT_EQ(mcp.reply(500), std::nullopt);
    EXPECT_EQ(replies[0]["error"]["code"], -32700);
    EXPECT_EQ(replies[1]["error"]["code"], -32700);
    EXPECT_EQ(replies[2]["error"]["code"], -32700);
    EXPECT_EQ(replies[3]["result"], Json::object());
    EXPECT_EQ(replies[4]["error"]["code"], -32700);
    EXPECT_EQ(replies[4]["error"]["message"], "Parse error: a message line may be at most 8 MiB.");
    ASSERT_TRUE(replies[5].is_array());
    EXPECT_EQ(replies[5].size(), 2u);
    EXPECT_EQ(replies[5][1]["result"]["content"][0]["text"], "\"date\" must be a string.");
    EXPECT_EQ(replies[6]["result"]["isError"], true);
    EXPECT_EQ(replies[7]["error"]["code"], -32601);
    EXPECT_EQ(replies[8]["id"], 6);
    ASSERT_TRUE(replies[9].is_object());
    EXPECT_EQ(replies[9]["error"]["message"], "Parse error: a message may hold at most 10000 values.");
    mcp.closeInput();
    EXPECT_EQ(mcp.exitStatus(), 0);
}

TEST(KivroMcp, EndsQuietlyWhenItsOutputCloses) {
    McpProcess mcp;
    mcp.closeOutput();
    mcp.send(R"({"jsonrpc":"2.0","id":1,"method":"ping"})");
    EXPECT_EQ(mcp.exitStatus(), 0);
}

namespace {
struct ArgumentCase {
    const char* name;
    std::vector<std::string> arguments;
    int exitCode;
    std::string out;
    std::string errStart;
};
void PrintTo(const ArgumentCase& c, std::ostream* out) {
    *out << c.name;
}
class McpArguments : public ::testing::TestWithParam<ArgumentCase> {};

const std::string version = std::string("kivro-mcp ") + kVersion + "\n";
const ArgumentCase kArgumentCases[] = {
    {"help", {"--help"}, 0, "Usage: kivro-mcp [options]\n", ""},
    {"helpShort", {"-h"}, 0, "Usage: kivro-mcp [options]\n", ""},
    {"version", {"--version"}, 0, version, ""},
    {"versionShort", {"stdio", "-v"}, 0, version, ""},
    {"unknown", {"--bogus"}, 2, "", "kivro-mcp: unknown option '--bogus'\nUsage: kivro-mcp [options]\n"},
    {"unknownAfterAWord", {"stdio", "-x"}, 2, "", "kivro-mcp: unknown option '-x'\nUsage: kivro-mcp"},
};
} // namespace

TEST_P(McpArguments, PrintAndExitBeforeServing) {
    const ArgumentCase& c = GetParam();
    McpProcess mcp(c.arguments);
    EXPECT_EQ(mcp.exitStatus(), c.exitCode);
    const std::string out = mcp.allOutput();
    const std::string err = mcp.errors();
    if (c.out.empty()) {
        EXPECT_EQ(out, "");
    } else {
        EXPECT_EQ(out.substr(0, c.out.size()), c.out) << out;
    }
    if (c.errStart.empty()) {
        EXPECT_EQ(err, "");
    } else {
        EXPECT_EQ(err.substr(0, c.errStart.size()), c.errStart) << err;
    }
}

INSTANTIATE_TEST_SUITE_P(KivroMcp, McpArguments, ::testing::ValuesIn(kArgumentCases),
                         [](const auto& info) { return std::string(info.param.name); });

// AI apps may start it with words of their own (the launcher passes them on): it serves anyway.
TEST(KivroMcp, PlainArgumentsAreIgnored) {
    McpProcess mcp({"stdio", "--", "--help"});
    mcp.send(R"({"jsonrpc":"2.0","id":1,"method":"ping"})");
    EXPECT_EQ(mcp.reply(), R"({"id":1,"jsonrpc":"2.0","result":{}})");
    mcp.closeInput();
    EXPECT_EQ(mcp.exitStatus(), 0);
}

TEST(KivroMcp, OnATerminalItSaysWhatItIsOnceAndServes) {
    McpProcess mcp({}, true);
    mcp.send(R"({"jsonrpc":"2.0","id":1,"method":"ping"})");
    EXPECT_EQ(mcp.reply(), R"({"id":1,"jsonrpc":"2.0","result":{}})");
    mcp.sendBytes("\x04"); // Ctrl-D: the end of input
    EXPECT_EQ(mcp.exitStatus(), 0);
    const std::string err = mcp.errors();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_EQ(err.rfind("kivro-mcp: this is an MCP server, waiting for a client on standard input", 0), 0u)
        << err;
    EXPECT_NE(err.find("Memory for AI apps"), std::string::npos) << err;
    // The launcher is not installed here: the program names itself.
    EXPECT_NE(err.find(" add " + fs::canonical(KIVRO_MCP_PROGRAM).string() + " to its MCP servers\n"),
              std::string::npos)
        << err;
}
