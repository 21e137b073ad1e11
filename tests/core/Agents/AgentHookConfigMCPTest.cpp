#include "KivroCore/Agents/AgentHookConfigMCP.h"
#include "KivroCore/Agents/ForeignFile.h"
#include "KivroCore/Support/Files.h"

#include "TestEnv.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <array>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>

using namespace kivro;
namespace hc = kivro::AgentHookConfig;
namespace fs = std::filesystem;
using json = nlohmann::json;
using Error = hc::MCPConfigError::Kind;

namespace {

const std::string launcher = "/home/ann/.local/share/Kivro/bin/kivro-mcp";

std::string fixture(const std::string& name) {
    return test::readFile(test::sourceDir() / "tests/core/Agents/fixtures" / name);
}

// Standard output of a shell command, or nothing when it failed.
std::optional<std::string> run(const std::string& command) {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    if (!pipe)
        return std::nullopt;
    std::string out;
    std::array<char, 4096> buffer{};
    while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe.get()))
        out.append(buffer.data(), n);
    if (::pclose(pipe.release()) != 0)
        return std::nullopt;
    return out;
}

bool have(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

std::string quoted(const fs::path& p) {
    return "'" + p.string() + "'";
}

// What jq, an independent reader, sees at `filter` in the JSON text.
std::optional<std::string> jq(const std::string& text, const std::string& filter) {
    fs::path file = test::makeTempDir() / "settings.json";
    test::writeFile(file, text);
    auto out = run("jq -e -r '" + filter + "' " + quoted(file));
    if (out && out->ends_with('\n'))
        out->pop_back();
    return out;
}

// The TOML text as Python's own TOML reader understands it.
std::optional<json> tomllib(const std::string& text) {
    fs::path file = test::makeTempDir() / "config.toml";
    test::writeFile(file, text);
    auto out = run(
        "python3 -c 'import json,sys,tomllib; print(json.dumps(tomllib.load(open(sys.argv[1], \"rb\"))))' " +
        quoted(file) + " 2>/dev/null");
    if (!out)
        return std::nullopt;
    return json::parse(*out);
}

std::optional<Error> failure(auto&& edit) {
    try {
        edit();
        return std::nullopt;
    } catch (const hc::MCPConfigError& e) {
        return e.kind();
    }
}

struct FixtureCase {
    const char* file;
    const char* key;
    hc::MCPEntryStyle style;
    bool comments = false; // JSON with comments and trailing commas, which jq does not read
};

void PrintTo(const FixtureCase& c, std::ostream* os) {
    *os << c.file;
}

class MCPFixtures : public ::testing::TestWithParam<FixtureCase> {};

} // namespace

TEST_P(MCPFixtures, AddingAndRemovingOurEntryLeavesEveryOtherByte) {
    const std::string original = fixture(GetParam().file);
    const std::string key = GetParam().key;
    const auto entry = hc::mcpEntry(GetParam().style, launcher);
    std::string installed = hc::installMCP(original, key, entry);
    EXPECT_EQ(hc::mcpCommand(installed, key), launcher);
    if (have("jq") && !GetParam().comments) {
        EXPECT_EQ(jq(installed, "." + key + ".kivro.command"), launcher);
        EXPECT_EQ(jq(installed, "." + key + " | keys_unsorted | last"), "kivro");
    }
    EXPECT_EQ(hc::installMCP(installed, key, entry), installed); // twice is once
    EXPECT_EQ(hc::uninstallMCP(installed, key, original), original);
    EXPECT_EQ(hc::mcpCommand(original, key), std::nullopt);

    // The same round on disk, as the app does it: a private file stays private, so does its
    // backup, and the backup tells what the file held before Kivro.
    fs::path file = test::makeTempDir() / GetParam().file;
    test::writeFile(file, original);
    fs::permissions(file, fs::perms(0600));
    auto before = ForeignFile::read(file);
    ForeignFile::write(file, hc::installMCP(before, key, entry), before);
    auto after = ForeignFile::read(file);
    ForeignFile::write(
        file, hc::uninstallMCP(after, key, ForeignFile::read(ForeignFile::backupPath(file))).value(), after);
    EXPECT_EQ(test::readFile(file), original);
    EXPECT_EQ(*files::permissions(file), 0600u);
    EXPECT_EQ(test::readFile(ForeignFile::backupPath(file)), original);
    EXPECT_EQ(*files::permissions(ForeignFile::backupPath(file)), 0600u);
}

INSTANTIATE_TEST_SUITE_P(
    Files, MCPFixtures,
    ::testing::Values(FixtureCase{"vscode-mcp.json", "servers", hc::MCPEntryStyle::typed},
                      FixtureCase{"vscode-mcp-commented.json", "servers", hc::MCPEntryStyle::typed, true},
                      FixtureCase{"gemini-settings.json", "mcpServers", hc::MCPEntryStyle::plain},
                      FixtureCase{"gemini-empty-settings.json", "mcpServers", hc::MCPEntryStyle::plain},
                      FixtureCase{"claude-state.json", "mcpServers", hc::MCPEntryStyle::typed},
                      FixtureCase{"lmstudio-mcp.json", "mcpServers", hc::MCPEntryStyle::plain},
                      FixtureCase{"windsurf-mcp.json", "mcpServers", hc::MCPEntryStyle::plain},
                      FixtureCase{"zed-settings.json", "context_servers", hc::MCPEntryStyle::zed},
                      FixtureCase{"zed-commented-settings.json", "context_servers", hc::MCPEntryStyle::zed,
                                  true}));

TEST(AgentHookConfigMCP, WritesANewFileWithTheTypedEntry) {
    for (std::optional<std::string_view> bytes :
         {std::optional<std::string_view>{}, std::optional<std::string_view>{" \n"}}) {
        EXPECT_EQ(hc::installMCP(bytes, "mcpServers", hc::mcpEntry(hc::MCPEntryStyle::typed, launcher)),
                  "{\n"
                  "  \"mcpServers\": {\n"
                  "    \"kivro\": {\n"
                  "      \"type\": \"stdio\",\n"
                  "      \"command\": \"" +
                      launcher +
                      "\",\n"
                      "      \"args\": []\n"
                      "    }\n"
                      "  }\n"
                      "}\n");
    }
    EXPECT_EQ(hc::mcpEntry(hc::MCPEntryStyle::zed, "x").serialized(""),
              "{\n\"command\": \"x\",\n\"args\": [],\n\"env\": {}\n}");
}

TEST(AgentHookConfigMCP, ReplacesOurEntryInPlaceAndDropsStrays) {
    const std::string original = fixture("claude.json");
    std::string installed =
        hc::installMCP(original, "mcpServers", hc::mcpEntry(hc::MCPEntryStyle::typed, launcher));
    std::string expected = original;
    auto at = expected.find("/old/path/bin/kivro-mcp");
    expected.replace(at, std::string_view("/old/path/bin/kivro-mcp").size(), launcher);
    EXPECT_EQ(installed, expected);

    const std::string block = "    \"kivro\": {\n"
                              "      \"type\": \"stdio\",\n"
                              "      \"command\": \"/old/path/bin/kivro-mcp\",\n"
                              "      \"args\": []\n"
                              "    },\n";
    std::string uninstalled = original;
    uninstalled.erase(uninstalled.find(block), block.size());
    EXPECT_EQ(hc::uninstallMCP(installed, "mcpServers"), uninstalled);
    EXPECT_EQ(hc::uninstallMCP(original, "mcpServers"), uninstalled);
}

TEST(AgentHookConfigMCP, KeepsFourSpacesAndNoFinalLineFeedAndRecognisesACommandPath) {
    const std::string original = fixture("cursor-mcp.json");
    EXPECT_EQ(hc::mcpCommand(original, "mcpServers"), "/home/ann/.local/share/Kivro/bin/kivro-mcp");
    std::string installed =
        hc::installMCP(original, "mcpServers", hc::mcpEntry(hc::MCPEntryStyle::typed, launcher));
    EXPECT_FALSE(installed.ends_with('\n'));
    EXPECT_EQ(installed.find("stale-kivro"), std::string::npos);
    EXPECT_NE(installed.find("\n        \"kivro\": {\n            \"type\": \"stdio\",\n"),
              std::string::npos);
    EXPECT_NE(installed.find("                \"https://mcp.linear.app/sse\"\n"), std::string::npos);
    std::string uninstalled = hc::uninstallMCP(installed, "mcpServers").value();
    EXPECT_EQ(uninstalled, hc::uninstallMCP(original, "mcpServers"));
    EXPECT_EQ(uninstalled.find("kivro"), std::string::npos);
}

TEST(AgentHookConfigMCP, EditsFilesWithCommentsAndRefusesWhatIsNotJSON) {
    auto entry = hc::mcpEntry(hc::MCPEntryStyle::plain, launcher);
    const std::string commented =
        "{\n  // servers\n  \"mcpServers\": {\"kivro\": {\"command\": \"/x/kivro-mcp\",},},\n}";
    EXPECT_EQ(hc::mcpCommand(commented, "mcpServers"), "/x/kivro-mcp");
    std::string updated = hc::installMCP(commented, "mcpServers", entry);
    EXPECT_EQ(hc::mcpCommand(updated, "mcpServers"), launcher);
    EXPECT_TRUE(updated.starts_with("{\n  // servers\n  \"mcpServers\": {\"kivro\": ")) << updated;
    EXPECT_EQ(hc::uninstallMCP(commented, "mcpServers", std::string_view("{\n  // servers\n}")),
              "{\n  // servers\n}");
    EXPECT_EQ(failure([&] { hc::installMCP("{\"a\" 1}", "mcpServers", entry); }), Error::invalidJSON);
    EXPECT_EQ(failure([&] { hc::installMCP("{\"a\": 1 /* never closed", "mcpServers", entry); }),
              Error::invalidJSON);
    EXPECT_EQ(failure([&] { hc::installMCP("{\"a\": \"\xFF\"}", "mcpServers", entry); }), Error::invalidJSON);
    EXPECT_EQ(failure([&] { hc::installMCP("[]", "mcpServers", entry); }), Error::notJSONObject);
    EXPECT_EQ(failure([&] { hc::installMCP(R"({"mcpServers": []})", "mcpServers", entry); }),
              Error::serversNotObject);
    EXPECT_EQ(failure([&] { hc::uninstallMCP(R"({"mcpServers": 3})", "mcpServers"); }),
              Error::serversNotObject);
}

// A container or a file that was there before Kivro stays when our entry goes; one Kivro added
// goes with it.
TEST(AgentHookConfigMCP, WhatExistedBeforeKivroStays) {
    auto entry = hc::mcpEntry(hc::MCPEntryStyle::plain, launcher);
    const std::string windsurf = "{\"mcpServers\":{}}";
    std::string installed = hc::installMCP(windsurf, "mcpServers", entry);
    EXPECT_EQ(installed, "{\"mcpServers\":{\"kivro\":{\"command\":\"" + launcher + "\",\"args\":[]}}}");
    EXPECT_EQ(hc::uninstallMCP(installed, "mcpServers", windsurf), windsurf);
    EXPECT_EQ(hc::uninstallMCP(installed, "mcpServers"), std::nullopt); // a file Kivro made goes whole
    const std::string empty = "{}\n";
    installed = hc::installMCP(empty, "mcpServers", entry);
    EXPECT_EQ(hc::uninstallMCP(installed, "mcpServers", empty), empty);
}

// The white space the user kept inside an empty object, the servers' or the whole file's, comes
// back with it when our entry goes, in every app's settings file and every layout.
TEST(AgentHookConfigMCP, SpacingInsideAnEmptyObjectComesBack) {
    struct Case {
        const char* key;
        hc::MCPEntryStyle style;
    };
    const Case apps[] = {{"mcpServers", hc::MCPEntryStyle::typed},
                         {"mcpServers", hc::MCPEntryStyle::plain},
                         {"servers", hc::MCPEntryStyle::typed},
                         {"context_servers", hc::MCPEntryStyle::zed}};
    for (const Case& app : apps) {
        const std::string key = app.key;
        const auto entry = hc::mcpEntry(app.style, launcher);
        for (const std::string original :
             {"{   \"a\": 1, \"" + key + "\": {  }   }", std::string("{ }"), std::string("{\n\t\n}\n"),
              "{\n  \"" + key + "\": {\n  }\n}\n", "{\r\n  \"" + key + "\": {\r\n\r\n  }\r\n}",
              "{\"" + key + "\": {\t}, \"" + key + "\": { \n }}"}) {
            SCOPED_TRACE(testing::PrintToString(original));
            const std::string installed = hc::installMCP(original, key, entry);
            EXPECT_EQ(hc::mcpCommand(installed, key), launcher);
            EXPECT_EQ(hc::uninstallMCP(installed, key, original), original) << installed;
        }
    }
}

// Valid settings nested a few hundred levels deep are edited like any other; deeper ones are
// refused with that reason, not called invalid.
TEST(AgentHookConfigMCP, DeepButValidSettingsAreEditedAndTooDeepOnesSaySo) {
    const auto entry = hc::mcpEntry(hc::MCPEntryStyle::plain, launcher);
    const auto nested = [](std::size_t depth) {
        return "{\"deep\": " + std::string(depth - 1, '[') + std::string(depth - 1, ']') +
               ", \"mcpServers\": {}}\n";
    };
    for (std::size_t depth : {200, 1000}) {
        const std::string original = nested(depth);
        const std::string installed = hc::installMCP(original, "mcpServers", entry);
        EXPECT_EQ(hc::mcpCommand(installed, "mcpServers"), launcher) << depth;
        EXPECT_EQ(hc::uninstallMCP(installed, "mcpServers", original), original) << depth;
    }
    EXPECT_EQ(failure([&] { hc::installMCP(nested(1001), "mcpServers", entry); }), Error::tooDeepJSON);
    EXPECT_EQ(failure([&] { hc::uninstallMCP(nested(1001), "mcpServers"); }), Error::tooDeepJSON);
    EXPECT_EQ(hc::mcpCommand(nested(1001), "mcpServers"), std::nullopt);
}

// A file the user had, however blank, is given back byte for byte; only one Kivro made goes.
TEST(AgentHookConfigMCP, ABlankFileTheUserHadComesBackAsItWas) {
    const auto entry = hc::mcpEntry(hc::MCPEntryStyle::typed, launcher);
    for (const std::string blank : {"", "\n", "  \r\n\t"}) {
        SCOPED_TRACE(testing::PrintToString(blank));
        const std::string json = hc::installMCP(blank, "servers", entry);
        EXPECT_EQ(hc::mcpCommand(json, "servers"), launcher);
        EXPECT_FALSE(hc::holdsOnlyOurMCP(blank, "servers")) << "a blank file of the user's needs its backup";
        EXPECT_EQ(hc::uninstallMCP(json, "servers", blank), blank);
        EXPECT_EQ(hc::uninstallMCP(json, "servers"), std::nullopt);

        const std::string toml = hc::installCodexMCP(blank, launcher);
        EXPECT_EQ(hc::codexMCPCommand(toml), launcher);
        EXPECT_FALSE(hc::holdsOnlyOurCodexMCP(blank));
        EXPECT_TRUE(hc::holdsOnlyOurCodexMCP(toml));
        EXPECT_EQ(hc::uninstallCodexMCP(toml, blank), blank);
        EXPECT_EQ(hc::uninstallCodexMCP(toml), std::nullopt);
    }
    // A file that had more in it is left holding nothing, not removed.
    EXPECT_EQ(hc::uninstallCodexMCP(hc::installCodexMCP("", launcher), std::string_view("model = 1\n")), "");
}

// A server of our name that runs anything but kivro-mcp is the user's: neither connecting nor
// disconnecting touches it, and connecting says why it cannot.
TEST(AgentHookConfigMCP, AServerOfOurNameThatIsTheUsersStays) {
    const auto entry = hc::mcpEntry(hc::MCPEntryStyle::plain, launcher);
    for (const std::string json : {R"({"mcpServers": {"kivro": {"command": "node", "args": ["kivro.js"]}}})",
                                   R"({"mcpServers": {"kivro": {"url": "https://kivro.example/mcp"}}})"}) {
        SCOPED_TRACE(json);
        EXPECT_EQ(failure([&] { hc::installMCP(json, "mcpServers", entry); }), Error::foreignServer);
        EXPECT_EQ(hc::uninstallMCP(json, "mcpServers"), json);
    }
    for (const std::string toml : {"[mcp_servers.kivro]\ncommand = \"node\"\nargs = [\"kivro.js\"]\n",
                                   "[mcp_servers.kivro]\nurl = \"https://kivro.example/mcp\"\n\n"
                                   "[mcp_servers.kivro.env]\nA = \"1\"\n"}) {
        SCOPED_TRACE(toml);
        EXPECT_EQ(failure([&] { hc::installCodexMCP(toml, launcher); }), Error::foreignServer);
        EXPECT_EQ(hc::uninstallCodexMCP(toml), toml);
    }
    // Ours beside it under another name still goes.
    const std::string both =
        "[mcp_servers.kivro]\ncommand = \"node\"\n\n[mcp_servers.old]\ncommand = \"/b/kivro-mcp\"\n";
    EXPECT_EQ(hc::uninstallCodexMCP(both), "[mcp_servers.kivro]\ncommand = \"node\"\n");
}

TEST(AgentHookConfigMCP, UninstallWithoutTheContainerChangesNothing) {
    const std::string text = "{ \"other\" : 1 }";
    EXPECT_EQ(hc::uninstallMCP(text, "mcpServers"), text);
    EXPECT_EQ(hc::uninstallMCP(std::nullopt, "mcpServers"), std::nullopt);
    // Nothing but ours: nothing is left, and the caller removes the file.
    EXPECT_EQ(hc::uninstallMCP(R"({"mcpServers": {"kivro": {"command": "/x/kivro-mcp"}}})", "mcpServers"),
              std::nullopt);
}

TEST(AgentHookConfigMCP, AFileWeCreatedIsRemovedWithoutABackup) {
    fs::path file = test::makeTempDir() / "new" / "mcp.json";
    auto edit = [&](auto&& change) {
        auto before = ForeignFile::read(file);
        std::optional<std::string> after = change(before);
        if (!after)
            ForeignFile::remove(file);
        else
            ForeignFile::write(file, *after,
                               hc::holdsOnlyOurMCP(before, "mcpServers") ? std::nullopt : before);
    };
    auto install = [](auto before) -> std::optional<std::string> {
        return hc::installMCP(before, "mcpServers", hc::mcpEntry(hc::MCPEntryStyle::plain, launcher));
    };
    auto uninstall = [](auto before) { return hc::uninstallMCP(before, "mcpServers"); };
    edit(install);
    edit(install); // an update of our own file
    EXPECT_EQ(hc::mcpCommand(ForeignFile::read(file), "mcpServers"), launcher);
    edit(uninstall);
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(fs::exists(ForeignFile::backupPath(file)));

    // A container we added goes again; the user's other settings stay.
    EXPECT_EQ(hc::uninstallMCP(install(std::string_view(R"({"theme": "dark"})")), "mcpServers"),
              R"({"theme": "dark"})");
    EXPECT_FALSE(hc::holdsOnlyOurMCP(std::string_view(R"({"theme": "dark"})"), "mcpServers"));
    EXPECT_FALSE(hc::holdsOnlyOurMCP(std::nullopt, "mcpServers"));
}

TEST(AgentHookConfigMCP, ADuplicatedTopLevelKeyGetsOurEntryWhereReadersLook) {
    const std::string twice =
        R"({"mcpServers": {"a": {"command": "x"}}, "theme": 1, "mcpServers": {"b": {"command": "y"}}})";
    std::string installed =
        hc::installMCP(twice, "mcpServers", hc::mcpEntry(hc::MCPEntryStyle::plain, launcher));
    EXPECT_EQ(hc::mcpCommand(installed, "mcpServers"), launcher);
    if (have("jq")) {
        EXPECT_EQ(jq(installed, ".mcpServers.kivro.command"),
                  launcher); // jq, like most readers, takes the last
        EXPECT_EQ(jq(installed, ".mcpServers.b.command"), "y");
    }
    if (have("python3")) {
        EXPECT_EQ(run("python3 -c 'import json,sys; "
                      "print(json.loads(sys.argv[1])[\"mcpServers\"][\"kivro\"][\"command\"])' '" +
                      installed + "'"),
                  launcher + "\n");
    }
    std::string removed = hc::uninstallMCP(installed, "mcpServers").value();
    EXPECT_EQ(hc::mcpCommand(removed, "mcpServers"), std::nullopt);
    EXPECT_NE(removed.find("\"b\""), std::string::npos);
    EXPECT_NE(removed.find("\"a\""), std::string::npos);
}

TEST(AgentHookConfigMCP, ReadsTheRegisteredCommand) {
    EXPECT_EQ(hc::mcpCommand(std::nullopt, "mcpServers"), std::nullopt);
    EXPECT_EQ(hc::mcpCommand(R"({"mcpServers": {"kivro": {"args": []}}})", "mcpServers"), "");
    EXPECT_EQ(hc::mcpCommand(R"({"mcpServers": {"other": {"command": "node"}}})", "mcpServers"),
              std::nullopt);
    EXPECT_EQ(hc::mcpCommand(R"({"mcpServers": []})", "mcpServers"), std::nullopt);
    EXPECT_EQ(
        hc::mcpCommand("/* a */ {\"s\": {\"x\": {\"command\": \"/a/kivro-mcp // not a comment\"},},}", "s"),
        "/a/kivro-mcp // not a comment");
}

TEST(AgentHookConfigMCP, TOMLTableIsAddedOnceAfterTheUserSettings) {
    EXPECT_EQ(hc::installCodexMCP("", launcher),
              "# added by Kivro\n[mcp_servers.kivro]\ncommand = \"" + launcher + "\"\nargs = []\n");
    const std::string original = fixture("codex-config.toml");
    std::string installed = hc::installCodexMCP(original, launcher);
    EXPECT_TRUE(installed.starts_with(original + "\n# added by Kivro\n[mcp_servers.kivro]\n"));
    EXPECT_EQ(hc::installCodexMCP(installed, launcher), installed);
    EXPECT_EQ(hc::uninstallCodexMCP(installed), original);
    EXPECT_EQ(hc::codexMCPCommand(installed), launcher);
    EXPECT_EQ(hc::codexMCPCommand(original), std::nullopt);
    if (have("python3")) {
        auto parsed = tomllib(installed);
        ASSERT_TRUE(parsed) << installed;
        EXPECT_EQ((*parsed)["mcp_servers"]["kivro"], (json{{"command", launcher}, {"args", json::array()}}));
        EXPECT_EQ((*parsed)["mcp_servers"]["docs"]["env"]["TOKEN"], "abc");
        EXPECT_EQ((*parsed)["profiles"]["ünï"]["model"], "gpt-5");
    }
}

// Our table is added with one line break before it and removal takes just that away, so a file
// without a final line break, or ending in blank space, comes back as it was.
TEST(AgentHookConfigMCP, TOMLRoundTripKeepsHowTheFileEnds) {
    for (const std::string original :
         {"model = \"o3\"", "model = \"o3\"\n", "model = \"o3\"\n\n\n", "model = \"o3\"\n   ",
          "model = \"o3\" # last", "[tui]\r\ntheme = 1\r\n"}) {
        SCOPED_TRACE(testing::PrintToString(original));
        std::string installed = hc::installCodexMCP(original, launcher);
        EXPECT_EQ(hc::codexMCPCommand(installed), launcher);
        EXPECT_EQ(hc::installCodexMCP(installed, launcher), installed); // twice is once
        EXPECT_EQ(hc::uninstallCodexMCP(installed), original);
        if (have("python3")) {
            auto parsed = tomllib(installed);
            ASSERT_TRUE(parsed) << installed;
            EXPECT_EQ((*parsed)["mcp_servers"]["kivro"]["command"], launcher);
        }
    }
}

// The user's settings of our server in tables of its own stay when the server is written anew,
// and go with it.
TEST(AgentHookConfigMCP, TOMLKeepsTheTablesBelowOurServerOnInstall) {
    const std::string ours =
        "# added by Kivro\n[mcp_servers.kivro]\ncommand = \"/old/kivro-mcp\"\nargs = []\n";
    const std::string env = "[mcp_servers.kivro.env]\nKIVRO_TOKEN = \"abc\"\n";
    const std::string tools = "[mcp_servers.kivro.tools.search_memory]\napproval_mode = \"approve\"\n";
    const std::string user = "model = \"o3\"\n";
    for (const std::string& before :
         {user + "\n" + ours + "\n" + env, user + "\n" + env + "\n" + ours,
          user + "\n" + ours + "\n" + env + "\n" + tools + "\n[tui]\ntheme = 1\n"}) {
        SCOPED_TRACE(before);
        std::string installed = hc::installCodexMCP(before, launcher);
        EXPECT_EQ(hc::codexMCPCommand(installed), launcher);
        EXPECT_NE(installed.find(env), std::string::npos);
        EXPECT_EQ(installed.find("/old/"), std::string::npos);
        EXPECT_EQ(hc::installCodexMCP(installed, launcher), installed);
        if (have("python3")) {
            auto parsed = tomllib(installed);
            ASSERT_TRUE(parsed) << installed;
            EXPECT_EQ((*parsed)["mcp_servers"]["kivro"]["command"], launcher);
            EXPECT_EQ((*parsed)["mcp_servers"]["kivro"]["env"]["KIVRO_TOKEN"], "abc");
        }
        std::string removed = hc::uninstallCodexMCP(installed).value();
        EXPECT_EQ(removed.find("kivro"), std::string::npos) << removed;
        EXPECT_TRUE(removed.starts_with(user)) << removed;
    }
}

TEST(AgentHookConfigMCP, TOMLRemovesOurTablesAndTheirSubTables) {
    const std::string text =
        "[mcp_servers.other]\ncommand = \"node\"\n\n"
        "# added by Kivro\n[mcp_servers.kivro]\ncommand = \"/a/kivro-mcp\"\nargs = []\n\n"
        "[mcp_servers.kivro.env]\nA = \"1\"\n\n"
        "[ mcp_servers . 'kivro' ]  # spaced\nargs = []\n"
        "[[mcp_servers.x]]\n  command = \"/b/kivro-mcp\"\n"
        "[tui]\ntheme = \"dark\"\n";
    EXPECT_EQ(hc::uninstallCodexMCP(text),
              "[mcp_servers.other]\ncommand = \"node\"\n\n[tui]\ntheme = \"dark\"\n");
    EXPECT_EQ(hc::uninstallCodexMCP("# added by Kivro\n[mcp_servers.kivro]\ncommand = \"/x/kivro-mcp\"\n"),
              std::nullopt);
    EXPECT_EQ(hc::uninstallCodexMCP("a = 1\n\n\n\nb = 2"), "a = 1\n\n\n\nb = 2"); // none of ours: as it was
    EXPECT_EQ(hc::codexMCPCommand("[mcp_servers.kivro]\nargs = []\n"), "");
    EXPECT_EQ(hc::codexMCPCommand("[mcp_servers.kivro]\ncommand\n"), "");
}

TEST(AgentHookConfigMCP, TOMLEscapesTheCommandForAnyPath) {
    // Each odd path reads back as written, by our reader and by an independent one.
    for (const std::string& odd :
         {std::string("/home/ann/My \"Apps\"\\x/Kivro\n[evil]/bin/kivro-mcp"),
          std::string("C:\\Program Files\\Kivro\\kivro-mcp"),
          std::string("/opt/tab\there/\x01\x1F\x7F/kivro-mcp"),
          std::string("/opt/\u00e9t\u00e9 '\"\"\"'/kivro-mcp"), std::string("\\u0041/kivro-mcp")}) {
        std::string installed = hc::installCodexMCP("model = \"o3\"\n", odd);
        EXPECT_EQ(hc::codexMCPCommand(installed), odd) << installed;
        EXPECT_EQ(hc::uninstallCodexMCP(installed), "model = \"o3\"\n");
        if (have("python3")) {
            auto parsed = tomllib(installed);
            ASSERT_TRUE(parsed) << installed;
            EXPECT_EQ((*parsed)["mcp_servers"]["kivro"]["command"], odd);
            EXPECT_FALSE(parsed->contains("evil"));
        }
    }
    EXPECT_EQ(hc::codexMCPCommand("[mcp_servers.kivro]\ncommand = 'C:\\a\\kivro-mcp'\n"), "C:\\a\\kivro-mcp");
    EXPECT_EQ(hc::codexMCPCommand("[mcp_servers.kivro]\ncommand = \"\\U0001F600\\t\"  # x\n"),
              "\xF0\x9F\x98\x80\t");
}

TEST(AgentHookConfigMCP, TOMLEditsKeepMultiLineStringsAndEveryOtherByte) {
    // Multi-line strings with blank lines, our header's text, quotes and escapes inside; a
    // multi-line array with a line that looks like a header; CR LF line ends.
    const std::string before =
        "model = \"o3\"\n"
        "instructions = \"\"\"\nFirst.\n\n\n\nThen:\n[mcp_servers.kivro]\ncommand = \"x\"\n\\\"\"\"\"\n"
        "quoted = \"\"\"two \"\"quotes\"\"\"\"\"\n"
        "notes = '''\n\n# added by Kivro\n[mcp_servers.kivro]\n\n'''\n"
        "matrix = [\n  [\"a\"]\n]\n\n\n"
        "[tui]\r\ntheme = \"dark\"   \r\n\r\n\r\n";
    const std::string after = "[profiles.a]\nnote = \"\"\"\n\n\n\"\"\"\n";
    const std::string ours =
        "# added by Kivro\n[mcp_servers.kivro]\ncommand = \"/a/kivro-mcp\"\nargs = []\n\n";
    EXPECT_EQ(hc::codexMCPCommand(before + after), std::nullopt);
    EXPECT_EQ(hc::uninstallCodexMCP(before + after), before + after);
    EXPECT_EQ(hc::uninstallCodexMCP(before + ours + after), before + after);

    std::string installed = hc::installCodexMCP(before + after, launcher);
    EXPECT_TRUE(installed.starts_with(before + after)) << installed;
    EXPECT_EQ(hc::codexMCPCommand(installed), launcher);
    EXPECT_EQ(hc::uninstallCodexMCP(installed), before + after);
    if (have("python3")) {
        auto original = tomllib(before + after);
        auto parsed = tomllib(installed);
        ASSERT_TRUE(original && parsed) << installed;
        EXPECT_EQ((*parsed)["mcp_servers"]["kivro"]["command"], launcher);
        parsed->erase("mcp_servers");
        EXPECT_EQ(*parsed, *original);
    }
}

TEST(AgentHookConfigMCP, TOMLThatNeverClosesAStringOrListIsRefused) {
    // A table added after these would be read as part of the string or list, never as ours.
    for (const char* broken : {"notes = \"\"\"\nnever closed\n", "notes = '''\n", "args = [\n  \"a\",\n"})
        EXPECT_EQ(failure([&] { return hc::installCodexMCP(broken, launcher); }), Error::invalidTOML)
            << broken;
}

// Every TOML spelling of the same server: a table header of our name, however quoted, is ours
// to replace; any other (inline tables, dotted keys) is refused, and nothing that would not
// parse is ever given back.
TEST(AgentHookConfigMCP, TOMLNamesOfTheSameServerAreReplacedOrRefused) {
    struct Case {
        const char* text;
        std::optional<Error> refused;
    };
    const Case cases[] = {
        {"[\"mcp_servers\".\"kivro\"]\ncommand = \"/old/kivro-mcp\"\nargs = []\n", std::nullopt},
        {"[ 'mcp_servers' . \"kivro\" ]\ncommand = \"/old/kivro-mcp\"\n\n[tui]\ntheme = \"dark\"\n",
         std::nullopt},
        {"[mcp_servers.\"kivro\".env]\nA = \"1\"\n", std::nullopt},
        {"[mcp_servers]\nkivro = { command = \"/old/kivro-mcp\", args = [] }\n", Error::foreignTOMLEntry},
        {"mcp_servers.kivro.command = \"/old/kivro-mcp\"\n", Error::foreignTOMLEntry},
        {"[mcp_servers]\nkivro.command = \"/old/kivro-mcp\"\n", Error::foreignTOMLEntry},
        {"mcp_servers = { kivro = { command = \"x\" } }\n", Error::foreignTOMLEntry},
        {"mcp_servers = { other = { command = \"node\" } }\n", Error::foreignTOMLEntry},
        {"model = \"o3\"\nmodel = \"o4\"\n", Error::invalidTOML},
        {"[tui]\ntheme = \n", Error::invalidTOML},
        {"[mcp_servers\xD2\x94\x96\x88ro]\ncommand = \"x\"\n", Error::invalidTOML}, // not UTF-8
        {"mc\xCD\x87\n", Error::invalidTOML},                                       // a mark outside a string
        {"[a]\nb = \"\xCD\x87\" # \xC3\xA9t\xC3\xA9\nc = \"\"\"\n\xC3\xBC\n\"\"\"\n", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string installed;
        EXPECT_EQ(failure([&] { installed = hc::installCodexMCP(c.text, launcher); }), c.refused);
        if (c.refused)
            continue;
        EXPECT_EQ(hc::codexMCPCommand(installed), launcher);
        EXPECT_EQ(installed.find("/old/"), std::string::npos);
        if (have("python3")) {
            auto parsed = tomllib(installed);
            ASSERT_TRUE(parsed) << installed;
            EXPECT_EQ((*parsed)["mcp_servers"]["kivro"]["command"], launcher);
        }
        EXPECT_EQ(hc::codexMCPCommand(hc::uninstallCodexMCP(installed).value_or("")), std::nullopt);
    }
    // A server of our name that our removal cannot take away is said, not passed over.
    EXPECT_EQ(
        failure([] { hc::uninstallCodexMCP("[mcp_servers]\nkivro = { command = \"/a/kivro-mcp\" }\n"); }),
        Error::foreignTOMLEntry);
    EXPECT_EQ(hc::codexMCPCommand("[mcp_servers]\nkivro = { command = \"/a/kivro-mcp\" }\n"), "/a/kivro-mcp");
}

TEST(AgentHookConfigMCP, CodexItselfReadsTheTableWeWrite) {
    if (!have("codex"))
        GTEST_SKIP() << "the codex command-line tool is not installed";
    fs::path codexHome = test::makeTempDir("codex");
    const std::string tricky = "/home/ann/My \"Apps\"\\x/Kivro/bin/kivro-mcp";
    test::writeFile(codexHome / "config.toml", hc::installCodexMCP(fixture("codex-config.toml"), tricky));
    auto out = run("CODEX_HOME=" + quoted(codexHome) + " codex mcp list --json 2>/dev/null");
    ASSERT_TRUE(out);
    json servers = json::parse(*out);
    std::map<std::string, json> byName;
    for (const auto& s : servers)
        byName[s["name"]] = s;
    ASSERT_TRUE(byName.contains("kivro")) << *out;
    EXPECT_EQ(byName["kivro"]["transport"]["command"], tricky);
    EXPECT_EQ(byName["docs"]["transport"]["command"], "npx");
}

// An editor may start the file with a byte-order mark; the app that owns it reads past it, and so
// does Kivro: the entry goes in, the mark stays in front, and removal gives the file back.
TEST(AgentHookConfigMCP, FilesStartingWithAByteOrderMarkAreEditedAndKeepIt) {
    const std::string bom = "\xEF\xBB\xBF";
    struct Case {
        const char* name;
        std::string text;
        const char* key;
    };
    const Case cases[] = {
        {"cursor",
         bom + "{\n  \"mcpServers\": {\n    \"linear\": {\"url\": \"https://mcp.linear.app/sse\"}\n  }\n}\n",
         "mcpServers"},
        {"geminiCRLF", bom + "{\r\n  \"theme\": \"Dracula\",\r\n  \"mcpServers\": {}\r\n}\r\n", "mcpServers"},
        {"geminiCRLFComments",
         bom + "// Gemini CLI\r\n{\r\n  \"theme\": \"Dracula\", // dark\r\n  /* servers */\r\n  "
               "\"mcpServers\": {\r\n"
               "    \"docs\": {\"command\": \"docs-mcp\"},\r\n  },\r\n}\r\n",
         "mcpServers"},
        {"markOnly", bom, "mcpServers"},
    };
    const auto entry = hc::mcpEntry(hc::MCPEntryStyle::plain, launcher);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string installed;
        ASSERT_NO_THROW(installed = hc::installMCP(c.text, c.key, entry));
        EXPECT_TRUE(installed.starts_with(bom));
        EXPECT_EQ(installed.find(bom, 1), std::string::npos);
        EXPECT_EQ(hc::mcpCommand(installed, c.key), launcher);
        EXPECT_EQ(hc::installMCP(installed, c.key, entry), installed);
        if (c.text.find("\r\n") != std::string::npos) {
            std::size_t bare = 0;
            for (std::size_t at = installed.find('\n'); at != std::string::npos;
                 at = installed.find('\n', at + 1))
                bare += installed[at - 1] != '\r';
            EXPECT_EQ(bare, 0u) << installed;
        }
        EXPECT_EQ(hc::holdsOnlyOurMCP(installed, c.key), c.text == bom);
        EXPECT_EQ(hc::uninstallMCP(installed, c.key, c.text), c.text);
    }
}

// The user's own members in Kivro's entry (an "env" they added) stay when Kivro writes the entry
// anew; Kivro's members take Kivro's values.
TEST(AgentHookConfigMCP, TheUsersOwnMembersInOurEntryStay) {
    const std::string old =
        "{\n  \"mcpServers\": {\n    \"kivro\": {\n      \"command\": \"/old/bin/kivro-mcp\",\n"
        "      \"args\": [\"--x\"],\n      \"env\": {\"KEEP\": \"1\"}\n    }\n  }\n}\n";
    for (const auto style : {hc::MCPEntryStyle::plain, hc::MCPEntryStyle::typed, hc::MCPEntryStyle::zed}) {
        const std::string installed = hc::installMCP(old, "mcpServers", hc::mcpEntry(style, launcher));
        const json entry = json::parse(installed)["mcpServers"]["kivro"];
        EXPECT_EQ(entry["command"], launcher);
        EXPECT_EQ(entry["args"], json::array());
        EXPECT_EQ(entry["env"], (json{{"KEEP", "1"}})) << installed;
        EXPECT_EQ(entry.contains("type"), style == hc::MCPEntryStyle::typed);
        EXPECT_EQ(hc::installMCP(installed, "mcpServers", hc::mcpEntry(style, launcher)), installed);
    }
}

// Codex's file with Windows line ends gets our table with them too, and loses it cleanly.
TEST(AgentHookConfigMCP, TOMLTableIsWrittenWithTheFilesLineEnds) {
    const std::string crlfBlock =
        "# added by Kivro\r\n[mcp_servers.kivro]\r\ncommand = \"" + launcher + "\"\r\nargs = []\r\n";
    const std::string lfBlock =
        "# added by Kivro\n[mcp_servers.kivro]\ncommand = \"" + launcher + "\"\nargs = []\n";
    struct Case {
        std::string original;
        std::string expected;
    };
    const Case cases[] = {
        {"[tui]\r\ntheme = 1\r\n", "[tui]\r\ntheme = 1\r\n\r\n" + crlfBlock},
        {"model = \"o3\"\r\n# note", "model = \"o3\"\r\n# note\r\n" + crlfBlock},
        {"[tui]\ntheme = 1\n", "[tui]\ntheme = 1\n\n" + lfBlock},
        {"", lfBlock},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.original));
        const std::string installed = hc::installCodexMCP(c.original, launcher);
        EXPECT_EQ(installed, c.expected);
        EXPECT_EQ(hc::codexMCPCommand(installed), launcher);
        EXPECT_EQ(hc::installCodexMCP(installed, launcher), installed);
        if (!c.original.empty())
            EXPECT_EQ(hc::uninstallCodexMCP(installed), c.original);
    }
}
