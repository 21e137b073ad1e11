#include "Kivro/Agents/MCPLink.h"

#include "KivroCore/Agents/ForeignFile.h"
#include "KivroCore/Support/Files.h"
#include "KivroCore/Support/Paths.h"
#include "TestEnv.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

using namespace kivro;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

class EnvVar final {
public:
    EnvVar(const char* name, const std::string& value) : m_name(name) {
        if (const char* old = std::getenv(name))
            m_old = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~EnvVar() {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

fs::path script(const fs::path& folder, const std::string& name, const std::string& text) {
    fs::path file = folder / name;
    test::writeFile(file, text);
    fs::permissions(file, fs::perms(0755));
    return file;
}

mode_t modeOf(const fs::path& path) {
    return files::permissions(path).value_or(0);
}

// Alive and not merely waiting to be reaped by whoever adopted it.
bool running(pid_t pid) {
    std::string stat = files::readFile("/proc/" + std::to_string(pid) + "/stat").value_or("");
    std::size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

const MCPClient& client(std::string_view id) {
    return *MCPClient::find(id);
}

// A sandbox with no login shell of interest: the PATH is the tools folder plus the usual ones.
class MCPLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        tools = test::makeTempDir("tools");
        shell.emplace("SHELL", "/bin/false");
        path.emplace("PATH", tools.string() + ":/usr/bin:/bin");
        MCPLink::resetLoginPATH();
    }
    void TearDown() override { MCPLink::resetLoginPATH(); }

    fs::path tools;
    std::optional<EnvVar> shell;
    std::optional<EnvVar> path;
};

} // namespace

TEST_F(MCPLinkTest, RunReportsStatusAndOneStreamOfOutput) {
    struct Case {
        std::string body;
        bool ok;
        std::string output;
    } cases[] = {
        {"echo out; echo err >&2; exit 0", true, "out\nerr\n"},
        {"echo failing; exit 3", false, "failing\n"},
        {"read line; echo \"got[$line]\"", true, "got[]\n"}, // stdin is /dev/null, never the terminal
        {"printf 'a\\377b'", true,
         "a\xEF\xBF\xBD"
         "b"},
        {"echo \"$PATH\"", true, "/given/path\n"},
    };
    for (const Case& c : cases) {
        fs::path tool = script(tools, "tool", "#!/bin/sh\n" + c.body + "\n");
        MCPLink::RunResult result = MCPLink::run(tool.string(), {}, "/given/path", 5s);
        EXPECT_EQ(result.ok, c.ok) << c.body;
        EXPECT_EQ(result.output, c.output) << c.body;
    }
    EXPECT_FALSE(MCPLink::run((tools / "missing").string(), {}, "/usr/bin", 5s).ok);
}

TEST_F(MCPLinkTest, RunKillsTheWholeGroupAtTheDeadline) {
    fs::path pidFile = tools / "grandchild.pid";
    // The tool exits at once, but the grandchild it leaves holds the output pipe open.
    fs::path tool =
        script(tools, "tool",
               "#!/bin/sh\n(sleep 60; echo late) &\necho $! > '" + pidFile.string() + "'\necho started\n");
    auto start = std::chrono::steady_clock::now();
    MCPLink::RunResult result = MCPLink::run(tool.string(), {}, "/usr/bin:/bin", 500ms);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.output, "started\n");
    pid_t grandchild = std::stoi(test::readFile(pidFile));
    usleep(100 * 1000);
    EXPECT_FALSE(running(grandchild)) << "the grandchild outlived the deadline";

    // A tool ignoring TERM is killed a second later.
    tool = script(tools, "stubborn", "#!/bin/sh\ntrap '' TERM\nwhile :; do sleep 1; done\n");
    result = MCPLink::run(tool.string(), {}, "/usr/bin:/bin", 300ms);
    EXPECT_FALSE(result.ok);
}

TEST_F(MCPLinkTest, RunKeepsAtMostOneMebibyte) {
    fs::path tool = script(tools, "chatty", "#!/bin/sh\nhead -c 3000000 /dev/zero | tr '\\0' x\n");
    MCPLink::RunResult result = MCPLink::run(tool.string(), {}, "/usr/bin:/bin", 10s);
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.output.size(), MCPLink::maxOutput);
}

TEST_F(MCPLinkTest, LoginPathTakesTheMarkerLineElseTheFallback) {
    struct Case {
        std::string shellBody;
        std::string expectedPrefix;
    } cases[] = {
        {"echo 'Welcome back!'\nprintf '\\n__KIVRO_PATH__/login/bin:/more\\n'\necho bye\n",
         "/login/bin:/more:"},
        {"printf '\\n__KIVRO_PATH__\\n'\n", tools.string() + ":/usr/bin:/bin:"},
        {"echo no marker here\n", tools.string() + ":/usr/bin:/bin:"},
    };
    for (const Case& c : cases) {
        fs::path fakeShell = script(tools, "shell", "#!/bin/sh\n" + c.shellBody);
        EnvVar useShell("SHELL", fakeShell.string());
        MCPLink::resetLoginPATH();
        std::string value = MCPLink::loginPATH();
        EXPECT_TRUE(value.starts_with(c.expectedPrefix)) << value;
        EXPECT_TRUE(value.ends_with(
            ":/usr/local/bin:/home/linuxbrew/.linuxbrew/bin:" + paths::home().string() + "/.local/bin"))
            << value;
    }
}

TEST_F(MCPLinkTest, InstallShimWritesOnlyWhenTheTextDiffers) {
    MCPLink::installShim();
    fs::path shim = MCPLink::shimURL();
    EXPECT_EQ(shim, paths::dataHome() / "Kivro" / "bin" / "kivro-mcp");
    EXPECT_EQ(modeOf(shim), 0755u);
    std::string text = test::readFile(shim);
    EXPECT_TRUE(text.starts_with("#!/bin/sh\n"));

    struct stat before {};
    ASSERT_EQ(::stat(shim.c_str(), &before), 0);
    fs::permissions(shim, fs::perms(0600));
    MCPLink::installShim();
    struct stat after {};
    ASSERT_EQ(::stat(shim.c_str(), &after), 0);
    EXPECT_EQ(before.st_ino, after.st_ino) << "an unchanged launcher was rewritten";
    EXPECT_EQ(modeOf(shim), 0755u);

    test::writeFile(shim, "#!/bin/sh\nexec /old/place/kivro-mcp\n");
    MCPLink::installShim();
    EXPECT_EQ(test::readFile(shim), text);
    EXPECT_EQ(modeOf(shim), 0755u);
}

TEST_F(MCPLinkTest, ConnectEditsTheFileOnceBackedUpAndDisconnectGivesItBack) {
    const std::string original =
        "{\n    \"mcpServers\": {\n        \"notes\": {\n            \"command\": "
        "\"/opt/notes/bin/serve\",\n            \"args\": [\"--café\"]\n        }\n    },\n"
        "    \"theme\": \"dark ☾\"\n}\n";
    // The real file lies elsewhere; the configured path is a link to it.
    fs::path real = test::makeTempDir("dotfiles") / "cursor-mcp.json";
    test::writeFile(real, original);
    fs::permissions(real, fs::perms(0600));
    fs::path link = paths::home() / ".cursor" / "mcp.json";
    fs::create_directories(link.parent_path());
    fs::create_symlink(real, link);

    const MCPClient& cursor = client("cursor");
    EXPECT_EQ(MCPLink::configURL(cursor), real);
    EXPECT_EQ(MCPLink::connect(cursor), MCPLink::Status::connected());
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(MCPLink::currentCommand(cursor), MCPLink::shimURL().string());

    auto edited = nlohmann::json::parse(test::readFile(real));
    auto expected = nlohmann::json::parse(original);
    EXPECT_EQ(edited["mcpServers"]["notes"], expected["mcpServers"]["notes"]);
    EXPECT_EQ(edited["theme"], expected["theme"]);
    edited["mcpServers"].erase("kivro");
    EXPECT_EQ(edited, expected) << "more than our entry changed";

    fs::path backup = ForeignFile::backupPath(real);
    EXPECT_EQ(test::readFile(backup), original);
    EXPECT_EQ(modeOf(backup), 0600u);
    EXPECT_EQ(modeOf(real), 0600u);

    // Connected again with another launcher path: the backup keeps the very first bytes.
    test::writeFile(real, "{\"mcpServers\": {\"kivro\": {\"command\": \"/old/kivro-mcp\"}}}");
    EXPECT_EQ(MCPLink::connect(cursor), MCPLink::Status::connected());
    EXPECT_EQ(test::readFile(backup), original);

    EXPECT_EQ(MCPLink::disconnect(cursor), MCPLink::Status::notConnected());
    EXPECT_FALSE(MCPLink::currentCommand(cursor));
    EXPECT_EQ(MCPLink::disconnect(cursor), MCPLink::Status::notConnected());
}

TEST_F(MCPLinkTest, DisconnectThenReconnectRestoresTheUsersServers) {
    fs::path file = paths::home() / ".cursor" / "mcp.json";
    const std::string original =
        "{\n    \"mcpServers\": {\n        \"notes\": {\"command\": \"notes\"}\n    }\n}\n";
    test::writeFile(file, original);
    const MCPClient& cursor = client("cursor");
    ASSERT_EQ(MCPLink::connect(cursor), MCPLink::Status::connected());
    ASSERT_EQ(MCPLink::disconnect(cursor), MCPLink::Status::notConnected());
    EXPECT_EQ(nlohmann::json::parse(test::readFile(file)), nlohmann::json::parse(original));
}

TEST_F(MCPLinkTest, BadSettingsFilesAreLeftAlone) {
    const MCPClient& cursor = client("cursor");
    fs::path file = paths::home() / ".cursor" / "mcp.json";
    const std::string invalid = "Its settings file isn't valid JSON: edit it by hand";
    struct Case {
        std::string bytes;
        std::string says;
    } cases[] = {
        {"{\"mcpServers\": ", invalid},
        {"{\"a\": \"\xff\"}", invalid},
        {"[1, 2]", "Its settings file is JSON but not an object: edit it by hand"},
        {"\"mcpServers\"", "Its settings file is JSON but not an object: edit it by hand"},
        {"{\"mcpServers\": [{\"command\": \"node\"}]}",
         "Its \"mcpServers\" setting isn't an object: edit it by hand"},
        {"{\"mcpServers\": null}", "Its \"mcpServers\" setting isn't an object: edit it by hand"},
        {"{\"a\": " + std::string(1001, '[') + std::string(1001, ']') + "}",
         "Its settings file nests more than 1000 levels deep, more than Kivro reads: edit it by hand"},
    };
    for (const Case& c : cases) {
        test::writeFile(file, c.bytes);
        EXPECT_EQ(MCPLink::connect(cursor), MCPLink::Status::manual(c.says)) << c.bytes;
        EXPECT_EQ(test::readFile(file), c.bytes);
        EXPECT_FALSE(fs::exists(ForeignFile::backupPath(file)));
    }

    fs::remove(file);
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    EXPECT_EQ(MCPLink::connect(cursor).kind, MCPLink::Status::Kind::failed) << "a FIFO must not be read";

    fs::remove(file);
    test::writeFile(file, std::string(MCPLink::maxSettingsSize + 1, ' '));
    EXPECT_EQ(MCPLink::connect(cursor).kind, MCPLink::Status::Kind::failed);
}

// Connecting and disconnecting gives the user's file back as it was, comments, layout and the
// empty list of servers included.
TEST_F(MCPLinkTest, ConnectAndDisconnectGiveTheFileBackByteForByte) {
    const MCPClient& cursor = client("cursor");
    fs::path file = paths::home() / ".cursor" / "mcp.json";
    const std::string mine = "{\n  // mine\n  \"mcpServers\": {},\n}\n";
    test::writeFile(file, mine);
    EXPECT_EQ(MCPLink::connect(cursor), MCPLink::Status::connected());
    EXPECT_EQ(MCPLink::currentCommand(cursor), MCPLink::shimURL().string());
    EXPECT_EQ(test::readFile(ForeignFile::backupPath(file)), mine);
    EXPECT_EQ(MCPLink::disconnect(cursor), MCPLink::Status::notConnected());
    EXPECT_EQ(test::readFile(file), mine);
}

// Every AI app whose settings file Kivro edits gets it back byte for byte after connect and
// disconnect: the spacing inside an empty list of servers, and a file nested a few hundred
// levels deep, included.
TEST_F(MCPLinkTest, EachAppsFileComesBackWithItsEmptyServersAndDeepValues) {
    const std::string deep = std::string(200, '[') + std::string(200, ']');
    for (const char* id : {"claude-code", "claude-desktop", "cursor", "windsurf", "gemini"}) {
        const MCPClient& app = client(id);
        const fs::path file = MCPLink::configURL(app);
        for (const std::string& mine : {std::string("{   \"a\": 1, \"mcpServers\": {  }   }"),
                                        "{\n  \"deep\": " + deep + ",\n  \"mcpServers\": {\n  }\n}\n"}) {
            SCOPED_TRACE(std::string(id) + ": " + mine.substr(0, 40));
            fs::remove(ForeignFile::backupPath(file));
            test::writeFile(file, mine);
            ASSERT_EQ(MCPLink::connect(app), MCPLink::Status::connected());
            EXPECT_EQ(MCPLink::currentCommand(app), MCPLink::shimURL().string());
            ASSERT_EQ(MCPLink::disconnect(app), MCPLink::Status::notConnected());
            EXPECT_EQ(test::readFile(file), mine);
        }
    }
}

// A settings file that starts with a byte-order mark, as some editors write it, is connected like
// any other and comes back byte for byte, the mark included.
TEST_F(MCPLinkTest, AFileStartingWithAByteOrderMarkIsConnectedAndComesBack) {
    const std::string bom = "\xEF\xBB\xBF";
    for (const char* id : {"cursor", "gemini"}) {
        const MCPClient& app = client(id);
        const fs::path file = MCPLink::configURL(app);
        for (const std::string& mine : {bom + "{\n  \"mcpServers\": {}\n}\n",
                                        bom + "{\r\n  \"theme\": \"x\",\r\n  \"mcpServers\": {}\r\n}\r\n",
                                        bom + "// mine\r\n{\r\n  \"mcpServers\": {\r\n    \"a\": "
                                              "{\"command\": \"a\"}, // a\r\n  },\r\n}\r\n"}) {
            SCOPED_TRACE(std::string(id) + ": " + testing::PrintToString(mine));
            fs::remove(ForeignFile::backupPath(file));
            test::writeFile(file, mine);
            ASSERT_EQ(MCPLink::connect(app), MCPLink::Status::connected());
            EXPECT_EQ(MCPLink::currentCommand(app), MCPLink::shimURL().string());
            EXPECT_TRUE(test::readFile(file).starts_with(bom));
            ASSERT_EQ(MCPLink::disconnect(app), MCPLink::Status::notConnected());
            EXPECT_EQ(test::readFile(file), mine);
        }
    }
}

// A settings file the user had stays, blank as it was and with its mode, when Kivro's entry
// comes and goes.
TEST_F(MCPLinkTest, ABlankSettingsFileOfTheUsersOutlivesConnectAndDisconnect) {
    struct Case {
        const char* id;
        fs::path file;
    } cases[] = {
        {"vscode", paths::home() / ".config/Code/User/mcp.json"},
        {"cursor", paths::home() / ".cursor/mcp.json"},
        {"codex", paths::home() / ".codex/config.toml"},
    };
    for (const Case& c : cases) {
        for (const std::string blank : {"", "\n"}) {
            const std::string label = std::string(c.id) + " " + testing::PrintToString(blank);
            fs::remove(ForeignFile::backupPath(c.file));
            test::writeFile(c.file, blank);
            fs::permissions(c.file, fs::perms(0640));
            ASSERT_EQ(MCPLink::connect(client(c.id)), MCPLink::Status::connected()) << label;
            EXPECT_EQ(MCPLink::currentCommand(client(c.id)), MCPLink::shimURL().string()) << label;
            ASSERT_EQ(MCPLink::connect(client(c.id)), MCPLink::Status::connected()) << label;
            ASSERT_EQ(MCPLink::disconnect(client(c.id)), MCPLink::Status::notConnected()) << label;
            ASSERT_TRUE(fs::exists(c.file)) << label;
            EXPECT_EQ(test::readFile(c.file), blank) << label;
            EXPECT_EQ(modeOf(c.file), 0640u) << label;
        }
    }
}

// The code editor's tool adds our entry to the blank file but cannot take it out again: our edit
// does, and gives the file back as it was.
TEST_F(MCPLinkTest, ABlankFileTheToolAddedToIsGivenBackByOurRemoval) {
    EnvVar onPath("PATH", (test::sourceDir() / "tests/app/Agents/stand-ins").string() + ":/usr/bin:/bin");
    EnvVar behave("KIVRO_STAND_IN", "writes");
    MCPLink::resetLoginPATH();
    const fs::path file = paths::home() / ".config/Code/User/mcp.json";
    for (const std::string blank : {"", "\n"}) {
        fs::remove(ForeignFile::backupPath(file));
        test::writeFile(file, blank);
        ASSERT_EQ(MCPLink::connect(client("vscode")), MCPLink::Status::connected());
        EXPECT_NE(test::readFile(file), blank) << "the stand-in tool did not write";
        ASSERT_EQ(MCPLink::disconnect(client("vscode")), MCPLink::Status::notConnected());
        ASSERT_TRUE(fs::exists(file));
        EXPECT_EQ(test::readFile(file), blank);
    }
}

// A server named "kivro" that runs something else is the user's: connecting says so and neither
// the app's own tool nor an edit replaces it; disconnecting leaves it.
TEST_F(MCPLinkTest, AServerOfOurNameThatIsTheUsersIsLeftAndSaid) {
    EnvVar onPath("PATH", (test::sourceDir() / "tests/app/Agents/stand-ins").string() + ":/usr/bin:/bin");
    const fs::path calls = tools / "calls";
    EnvVar logCalls("KIVRO_STAND_IN_LOG", calls.string());
    MCPLink::resetLoginPATH();
    const std::string json =
        "{\n  \"mcpServers\": {\"kivro\": {\"command\": \"node\", \"args\": [\"my-kivro.js\"]}}\n}\n";
    struct Case {
        const char* id;
        fs::path file;
        std::string mine;
    } cases[] = {
        {"claude-code", paths::home() / ".claude.json", json},
        {"cursor", paths::home() / ".cursor/mcp.json", json},
        {"vscode", paths::home() / ".config/Code/User/mcp.json",
         R"({"servers": {"kivro": {"type": "http", "url": "https://kivro.example/mcp"}}})"},
        {"codex", paths::home() / ".codex/config.toml",
         "[mcp_servers.kivro]\ncommand = \"node\"\n\n[mcp_servers.kivro.env]\nA = \"1\"\n"},
    };
    for (const Case& c : cases) {
        test::writeFile(c.file, c.mine);
        EXPECT_EQ(MCPLink::connect(client(c.id)),
                  MCPLink::Status::manual(
                      "It already has another server named \"kivro\": rename it to connect Kivro"))
            << c.id;
        EXPECT_EQ(MCPLink::currentCommand(client(c.id)), std::nullopt) << c.id;
        EXPECT_EQ(MCPLink::disconnect(client(c.id)), MCPLink::Status::notConnected()) << c.id;
        EXPECT_EQ(test::readFile(c.file), c.mine) << c.id;
        EXPECT_FALSE(fs::exists(ForeignFile::backupPath(c.file))) << c.id;
    }
    EXPECT_FALSE(fs::exists(calls)) << test::readFile(calls);
}

TEST_F(MCPLinkTest, MissingFilesAndFoldersAreCreated) {
    EXPECT_EQ(MCPLink::connect(client("codex")), MCPLink::Status::connected());
    fs::path toml = paths::home() / ".codex" / "config.toml";
    EXPECT_EQ(MCPLink::currentCommand(client("codex")), MCPLink::shimURL().string());
    EXPECT_FALSE(fs::exists(ForeignFile::backupPath(toml)));

    EXPECT_EQ(MCPLink::connect(client("cursor")), MCPLink::Status::connected());
    EXPECT_EQ(MCPLink::disconnect(client("cursor")), MCPLink::Status::notConnected());
    EXPECT_FALSE(fs::exists(paths::home() / ".cursor" / "mcp.json")) << "the file we created stays behind";
}

TEST_F(MCPLinkTest, ToolsAreTriedFirstAndTheFileEditFollowsWhenTheyFail) {
    fs::path toml = paths::home() / ".codex" / "config.toml";
    fs::path calls = tools / "calls";
    const std::string log = "echo \"$*\" >> '" + calls.string() + "'\n";
    struct Case {
        std::string name;
        std::string body;
    } cases[] = {
        // A well-behaved tool writes the entry itself.
        {"writes",
         "#!/bin/sh\n" + log +
             "if [ \"$2\" = add ]; then printf '[mcp_servers.kivro]\\ncommand = \"%s\"\\n' \"$5\" >> '" +
             toml.string() + "'; else : > '" + toml.string() + "'; fi\n"},
        {"silent", "#!/bin/sh\n" + log + "exit 0\n"},
        {"elsewhere", "#!/bin/sh\n" + log + "echo x > '" + (tools / "other.toml").string() + "'\n"},
        {"fails", "#!/bin/sh\n" + log + "echo broken >&2; exit 1\n"},
    };
    for (const Case& c : cases) {
        fs::remove_all(toml.parent_path());
        fs::create_directories(toml.parent_path());
        fs::remove(calls);
        script(tools, "codex", c.body);
        MCPLink::resetLoginPATH();
        const MCPClient& codex = client("codex");
        EXPECT_EQ(MCPLink::cliPath(codex), (tools / "codex").string());
        EXPECT_EQ(MCPLink::connect(codex), MCPLink::Status::connected()) << c.name;
        EXPECT_EQ(MCPLink::currentCommand(codex), MCPLink::shimURL().string()) << c.name;
        EXPECT_EQ(test::readFile(calls), "mcp add kivro -- " + MCPLink::shimURL().string() + "\n") << c.name;
        EXPECT_EQ(MCPLink::disconnect(codex), MCPLink::Status::notConnected()) << c.name;
        EXPECT_FALSE(MCPLink::currentCommand(codex)) << c.name;
    }
}

// Codex's settings keep every byte through connect and disconnect, the missing final line break
// too, and the user's table below our server stays while connected.
TEST_F(MCPLinkTest, CodexSettingsKeepTheirEndAndTheUsersTablesOfOurServer) {
    const fs::path toml = paths::home() / ".codex" / "config.toml";
    const MCPClient& codex = client("codex");
    const std::string model = "model = \"o4\"";
    test::writeFile(toml, model);
    ASSERT_EQ(MCPLink::connect(codex), MCPLink::Status::connected());
    ASSERT_EQ(MCPLink::disconnect(codex), MCPLink::Status::notConnected());
    EXPECT_EQ(test::readFile(toml), model);

    const std::string env = "[mcp_servers.kivro.env]\nKIVRO_LOG = \"1\"\n";
    test::writeFile(toml, model + "\n\n[mcp_servers.kivro]\ncommand = \"/old/bin/kivro-mcp\"\n\n" + env);
    ASSERT_EQ(MCPLink::connect(codex), MCPLink::Status::connected());
    EXPECT_EQ(MCPLink::currentCommand(codex), MCPLink::shimURL().string());
    EXPECT_NE(test::readFile(toml).find(env), std::string::npos) << test::readFile(toml);
}

TEST_F(MCPLinkTest, AHangingLoginShellLeavesTheFallbackCached) {
    fs::path hanging = script(tools, "shell", "#!/bin/sh\nsleep 60\n");
    EnvVar useShell("SHELL", hanging.string());
    auto start = std::chrono::steady_clock::now();
    std::string first = MCPLink::loginPATH();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 9s);
    EXPECT_TRUE(first.starts_with(tools.string() + ":/usr/bin:/bin:/usr/local/bin:")) << first;

    // The value is kept: a working shell afterwards is not asked.
    script(tools, "shell", "#!/bin/sh\nprintf '\\n__KIVRO_PATH__/late\\n'\n");
    EXPECT_EQ(MCPLink::loginPATH(), first);
}

TEST_F(MCPLinkTest, CodexSettingsStillReadAsTOMLAfterConnect) {
    if (std::system("python3 -c 'import tomllib' 2>/dev/null") != 0)
        GTEST_SKIP() << "python3 with tomllib is not available";
    fs::path toml = paths::home() / ".codex" / "config.toml";
    test::writeFile(toml,
                    "model = \"o4\"\n\n[mcp_servers.notes]\ncommand = \"notes\"\nargs = [\"--ünïcode\"]\n");
    ASSERT_EQ(MCPLink::connect(client("codex")), MCPLink::Status::connected());
    const std::string check = "python3 -c 'import sys, tomllib; d = tomllib.load(open(sys.argv[1], \"rb\")); "
                              "s = d[\"mcp_servers\"]; "
                              "sys.exit(0 if s[\"kivro\"][\"command\"] == sys.argv[2] and "
                              "s[\"notes\"][\"command\"] == \"notes\" and d[\"model\"] == \"o4\" else 1)' '" +
                              toml.string() + "' '" + MCPLink::shimURL().string() + "'";
    EXPECT_EQ(std::system(check.c_str()), 0);
}

namespace {

fs::path standIns() {
    return test::sourceDir() / "tests/app/Agents/stand-ins";
}

std::string joined(const std::vector<std::string>& words) {
    std::string out;
    for (const std::string& word : words)
        out += (out.empty() ? "" : " ") + word;
    return out;
}

} // namespace

TEST_F(MCPLinkTest, StandInToolsAreUsedAndTheFileEditFollowsWhereTheyMisbehave) {
    EnvVar onPath("PATH", standIns().string() + ":/usr/bin:/bin");
    const fs::path calls = tools / "calls";
    EnvVar logCalls("KIVRO_STAND_IN_LOG", calls.string());
    const std::string json =
        "{\n  \"mcpServers\": {\"notes\": {\"command\": \"notes\", \"args\": [\"-v\"]}},\n"
        "  \"theme\": \"dark ☾\"\n}\n";
    const std::string vscode = "{\"servers\": {\"notes\": {\"type\": \"stdio\", \"command\": \"notes\"}}}\n";
    const std::string toml = "model = \"o4\"\n\n[mcp_servers.notes]\ncommand = \"notes\"\n";
    struct Client {
        std::string id;
        std::string tool;
        fs::path file;
        std::string original;
    } clients[] = {
        {"claude-code", "claude", paths::home() / ".claude.json", json},
        {"gemini", "gemini", paths::home() / ".gemini" / "settings.json", json},
        {"vscode", "code", paths::home() / ".config/Code/User/mcp.json", vscode},
        {"codex", "codex", paths::home() / ".codex" / "config.toml", toml},
    };
    const std::string modes[] = {"writes", "silent", "elsewhere", "fail"};
    const std::string shim = MCPLink::shimURL().string();
    for (const Client& c : clients) {
        const MCPClient& app = client(c.id);
        for (const std::string& mode : modes) {
            const std::string label = c.id + " " + mode;
            EnvVar behave("KIVRO_STAND_IN", mode);
            fs::remove(ForeignFile::backupPath(c.file));
            fs::remove(calls);
            test::writeFile(c.file, c.original);
            MCPLink::resetLoginPATH();
            ASSERT_EQ(MCPLink::cliPath(app), (standIns() / c.tool).string()) << label;

            EXPECT_EQ(MCPLink::connect(app), MCPLink::Status::connected()) << label;
            EXPECT_EQ(MCPLink::currentCommand(app), shim) << label;
            EXPECT_EQ(test::readFile(calls), c.tool + " " + joined(*app.addArguments(shim)) + "\n") << label;
            // Only our own edit backs the file up; a tool that did the work leaves no copy, unless
            // our edit is to take the entry out again.
            fs::path backup = ForeignFile::backupPath(c.file);
            EXPECT_EQ(fs::exists(backup), mode != "writes" || !app.remove) << label;
            if (fs::exists(backup)) {
                EXPECT_EQ(test::readFile(backup), c.original) << label;
            }

            EXPECT_EQ(MCPLink::disconnect(app), MCPLink::Status::notConnected()) << label;
            EXPECT_FALSE(MCPLink::currentCommand(app)) << label;
            const std::string after = test::readFile(c.file);
            if (c.id == "codex") {
                EXPECT_NE(after.find("[mcp_servers.notes]\ncommand = \"notes\"\n"), std::string::npos)
                    << label;
            } else {
                EXPECT_EQ(nlohmann::json::parse(after), nlohmann::json::parse(c.original)) << label;
            }
        }
    }
}

TEST_F(MCPLinkTest, AStandInLeavingAGrandchildOnItsOutputIsBackByTheDeadline) {
    const fs::path pidFile = tools / "grandchild.pid";
    EnvVar behave("KIVRO_STAND_IN", "grandchild");
    EnvVar where("KIVRO_STAND_IN_PIDFILE", pidFile.string());
    const std::string shim = MCPLink::shimURL().string();
    for (const char* tool : {"claude", "codex", "gemini", "code"}) {
        const MCPClient& app = *std::find_if(MCPClient::all().begin(), MCPClient::all().end(),
                                             [&](const MCPClient& c) { return c.cli == tool; });
        fs::remove(pidFile);
        auto start = std::chrono::steady_clock::now();
        MCPLink::RunResult result =
            MCPLink::run((standIns() / tool).string(), *app.addArguments(shim), "/usr/bin:/bin", 500ms);
        EXPECT_LT(std::chrono::steady_clock::now() - start, 5s) << tool;
        EXPECT_FALSE(result.ok) << tool;
        EXPECT_EQ(result.output, "started\n") << tool;
        ASSERT_TRUE(fs::exists(pidFile)) << tool;
        pid_t grandchild = std::stoi(test::readFile(pidFile));
        usleep(100 * 1000);
        EXPECT_FALSE(running(grandchild)) << tool << ": the grandchild outlived the deadline";
    }
}

// Runs the real Codex tool where one is installed: its own add and remove must leave the file in
// a form we read back.
TEST(MCPLinkRealCodexTest, AddAndRemoveThroughTheInstalledTool) {
    std::optional<std::string> real;
    const std::string search = std::getenv("PATH") ? std::getenv("PATH") : "";
    for (std::size_t start = 0; start <= search.size() && !real;) {
        std::size_t end = std::min(search.find(':', start), search.size());
        fs::path candidate = fs::path(search.substr(start, end - start)) / "codex";
        if (candidate.is_absolute() && ::access(candidate.c_str(), X_OK) == 0)
            real = candidate.string();
        start = end + 1;
    }
    if (!real)
        GTEST_SKIP() << "codex is not installed";
    EnvVar shell("SHELL", "/bin/false");
    EnvVar onPath("PATH", fs::path(*real).parent_path().string() + ":/usr/bin:/bin");
    fs::path toml = paths::home() / ".codex" / "config.toml";
    test::writeFile(toml, "[mcp_servers.notes]\ncommand = \"notes\"\n");
    MCPLink::resetLoginPATH();
    const MCPClient& codex = client("codex");
    const std::string shim = MCPLink::shimURL().string();
    MCPLink::installShim();
    ASSERT_TRUE(MCPLink::run(*real, *codex.addArguments(shim), std::nullopt, 60s).ok);
    EXPECT_EQ(MCPLink::currentCommand(codex), shim);
    EXPECT_NE(test::readFile(toml).find("notes"), std::string::npos);
    ASSERT_TRUE(MCPLink::run(*real, *codex.remove, std::nullopt, 60s).ok);
    EXPECT_FALSE(MCPLink::currentCommand(codex));
    EXPECT_EQ(MCPLink::connect(codex), MCPLink::Status::connected());
    EXPECT_EQ(MCPLink::disconnect(codex), MCPLink::Status::notConnected());
    MCPLink::resetLoginPATH();
}
