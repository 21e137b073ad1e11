#include "KivroCore/Agents/AgentHookConfig.h"
#include "KivroCore/Agents/OrderedJSON.h"

#include "TestEnv.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <sys/stat.h>

using namespace kivro;
namespace hc = kivro::AgentHookConfig;
namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

const std::string helper = "/home/ann/.local/share/Kivro/bin/kivro-agent";

json parsed(const std::string& bytes) {
    return json::parse(bytes);
}

std::vector<std::string> memberOrder(const std::string& bytes, std::string_view key = {}) {
    OrderedJSON root = OrderedJSON::parse(bytes);
    const OrderedJSON* object = key.empty() ? &root : root[key];
    std::vector<std::string> out;
    for (const auto& m : *object->members())
        out.push_back(m.key);
    return out;
}

} // namespace

TEST(AgentHookConfig, InstallsClaudeHooksIntoAMissingOrBlankFile) {
    for (std::optional<std::string_view> bytes :
         {std::optional<std::string_view>{}, std::optional<std::string_view>{""},
          std::optional<std::string_view>{" \n\t\n"}}) {
        std::string out = hc::installClaude(bytes, helper, false, 45);
        EXPECT_TRUE(out.ends_with("}\n"));
        json file = parsed(out);
        ASSERT_EQ(file.size(), 1u);
        EXPECT_EQ(memberOrder(out, "hooks"),
                  (std::vector<std::string>{"SessionStart", "UserPromptSubmit", "PreToolUse", "Notification",
                                            "Stop", "SessionEnd"}));
        for (const auto& [event, groups] : file["hooks"].items()) {
            ASSERT_EQ(groups.size(), 1u) << event;
            EXPECT_EQ(groups[0],
                      (json{{"hooks", json::array({json{{"type", "command"},
                                                        {"command", "/usr/bin/perl '" + helper + "' claude"},
                                                        {"async", true}}})}}));
        }
    }
}

TEST(AgentHookConfig, RefusesWhatIsNotAJSONObject) {
    EXPECT_THROW(hc::installClaude("[1, 2]", helper, false, 45), hc::ConfigError);
    EXPECT_THROW(hc::uninstallGrok("\"text\""), hc::ConfigError);
    EXPECT_THROW(hc::installClaude("{\"a\": 1,, }", helper, false, 45), OrderedJSON::ParseError);
    EXPECT_THROW(hc::installClaude("{\"a\": \"\xFF\"}", helper, false, 45), OrderedJSON::ParseError);
}

// Each agent's settings file as people keep it, comments included: adding our hooks and taking
// them away again gives it back byte for byte, with the backup telling what was there before.
TEST(AgentHookConfig, AddAndRemoveGiveTheFileBackByteForByte) {
    const std::string commented = "{\n"
                                  "  // mine\n"
                                  "  \"a\": 1,\n"
                                  "  \"hooks\": {\n"
                                  "    \"Stop\": [], /* none yet */\n"
                                  "  },\n"
                                  "}\n";
    for (const std::string& original :
         {test::readFile(test::sourceDir() / "tests/core/Agents/fixtures/claude-settings.json"), commented,
          std::string("{}"), std::string("{\"model\":\"o3\"}\r\n"), std::string("{\n\t\"hooks\": {}\n}\n"),
          std::string("{\n\t\"a\": []\n,}\n"), std::string("{ }"), std::string("{ \"hooks\": {  } }"),
          std::string("{\n  \"hooks\": {\n    \"Stop\": [ ],\n    \"SessionEnd\": [\n    ]\n  }\n}\n")}) {
        std::string claude = hc::installClaude(original, helper, true, 45, original);
        EXPECT_EQ(hc::claudeStatus(claude), (hc::Status{true, true})) << claude;
        EXPECT_EQ(hc::installClaude(claude, helper, true, 45, original), claude);
        EXPECT_EQ(hc::uninstallClaude(claude, original), original) << claude;
        EXPECT_EQ(hc::uninstallClaude(hc::installClaude(claude, helper, false, 45, original), original),
                  original);

        std::string grok = hc::installGrok(original, helper, original);
        EXPECT_TRUE(hc::grokStatus(grok).connected) << grok;
        EXPECT_EQ(hc::uninstallGrok(grok, original), original) << grok;
    }
}

TEST(AgentHookConfig, EditsInPlaceAndUninstallGivesTheUserFileBack) {
    const std::string user = "{\n"
                             "    \"permissions\": {\n"
                             "        \"allow\": [\n"
                             "            \"Bash(npm test:*)\"\n"
                             "        ]\n"
                             "    },\n"
                             "    \"hooks\": {\n"
                             "        \"Stop\": [\n"
                             "            {\n"
                             "                \"matcher\": \"\",\n"
                             "                \"hooks\": [\n"
                             "                    {\n"
                             "                        \"type\": \"command\",\n"
                             "                        \"command\": \"notify-send done\"\n"
                             "                    }\n"
                             "                ]\n"
                             "            }\n"
                             "        ],\n"
                             "        \"PreCompact\": []\n"
                             "    },\n"
                             "    \"model\": \"opus\",\n"
                             "    \"cleanupPeriodDays\": 30.0\n"
                             "}\n";
    std::string installed = hc::installClaude(user, helper, true, 45);
    EXPECT_EQ(memberOrder(installed),
              (std::vector<std::string>{"permissions", "hooks", "model", "cleanupPeriodDays"}));
    json file = parsed(installed);
    ASSERT_EQ(file["hooks"]["Stop"].size(), 2u);
    EXPECT_EQ(file["hooks"]["Stop"][0]["hooks"][0]["command"], "notify-send done"); // foreign group first
    EXPECT_EQ(
        file["hooks"]["PermissionRequest"][0]["hooks"][0],
        (json{{"type", "command"}, {"command", "/usr/bin/perl '" + helper + "' claude"}, {"timeout", 45}}));
    EXPECT_NE(installed.find("    \"model\": \"opus\",\n    \"cleanupPeriodDays\": 30.0\n}\n"),
              std::string::npos);

    EXPECT_EQ(hc::installClaude(installed, helper, true, 45), installed); // twice is once
    EXPECT_EQ(hc::uninstallClaude(installed), user);
    std::string withoutApprovals = hc::installClaude(installed, helper, false, 45);
    EXPECT_FALSE(parsed(withoutApprovals)["hooks"].contains("PermissionRequest"));
    EXPECT_EQ(hc::uninstallClaude(withoutApprovals), user);
}

TEST(AgentHookConfig, RemovesWholeGroupsThatHoldOurHookWhateverElseTheyHold) {
    const std::string file = R"({"hooks": {"Stop": [
        {"hooks": [{"type": "command", "command": "echo mine"}, {"type": "command", "command": "/usr/bin/perl \"/old/kivro-agent\" claude"}]},
        {"hooks": [{"type": "command", "command": "echo keep"}]},
        "not a group"
    ]}})";
    json out = parsed(hc::uninstallClaude(file));
    EXPECT_EQ(out["hooks"]["Stop"],
              json::parse(R"([{"hooks": [{"type": "command", "command": "echo keep"}]}, "not a group"])"));
    // A list that also holds something other than groups does not hide our group from removal.
    std::string odd = hc::installClaude(R"({"hooks": {"Stop": ["x"]}})", helper, false, 45);
    EXPECT_EQ(parsed(odd)["hooks"]["Stop"].size(), 2u);
    EXPECT_EQ(parsed(hc::uninstallClaude(odd))["hooks"]["Stop"], json::array({"x"}));
}

TEST(AgentHookConfig, UninstallingOnlyOurHooksDropsTheHooksMember) {
    std::string ours = hc::installCodex(R"({"model": "o3"})", helper, true, 45);
    EXPECT_EQ(hc::uninstallCodex(ours), R"({"model": "o3"})");
    EXPECT_EQ(hc::uninstallCodex(std::nullopt), "{}\n");
    EXPECT_EQ(hc::uninstallCodex(R"({"hooks": {}})"), R"({"hooks": {}})");
}

TEST(AgentHookConfig, ReportsStatus) {
    EXPECT_EQ(hc::claudeStatus(std::nullopt), (hc::Status{false, false}));
    EXPECT_EQ(hc::claudeStatus("{nope"), (hc::Status{false, false}));
    EXPECT_EQ(hc::claudeStatus(R"({"hooks": []})"), (hc::Status{false, false}));
    EXPECT_EQ(hc::claudeStatus(hc::installClaude(std::nullopt, helper, false, 45)),
              (hc::Status{true, false}));
    EXPECT_EQ(hc::codexStatus(hc::installCodex(std::nullopt, helper, true, 45)), (hc::Status{true, true}));
    const std::string approvalOnly =
        R"({"hooks": {"PermissionRequest": [{"hooks": [{"type": "command", "command": "perl kivro-agent claude"}]}]}})";
    EXPECT_EQ(hc::claudeStatus(approvalOnly), (hc::Status{false, true}));
    // Grok does not listen to Codex's events and the other way round only where the lists meet.
    EXPECT_EQ(hc::grokStatus(hc::installGrok(std::nullopt, helper)), (hc::Status{true, false}));
}

TEST(AgentHookConfig, GrokGetsNineTimedGroupsAndNeverApprovals) {
    json file = parsed(hc::installGrok(std::nullopt, helper));
    ASSERT_EQ(file["hooks"].size(), 9u);
    EXPECT_FALSE(file["hooks"].contains("PermissionRequest"));
    for (const auto& [event, groups] : file["hooks"].items()) {
        EXPECT_EQ(
            groups[0]["hooks"][0],
            (json{{"type", "command"}, {"command", "/usr/bin/perl '" + helper + "' grok"}, {"timeout", 5}}))
            << event;
    }
}

TEST(AgentHookConfig, QuotesTheScriptPathForTheShell) {
    EXPECT_EQ(hc::shellQuoted("plain"), "'plain'");
    EXPECT_EQ(hc::shellQuoted("it's"), R"('it'\''s')");
    EXPECT_EQ(hc::codexCommand("/a b/$x/kivro-agent"), "/usr/bin/perl '/a b/$x/kivro-agent' codex");
}

TEST(AgentHookConfig, AHookCommandRunsTheScriptAtATrickyPathUnharmed) {
    // The agents run hook commands through a shell: a quote, a dollar sign and a space in the
    // script's path must reach perl as one literal argument.
    fs::path dir = test::makeTempDir() / "it's $HOME a \"dir\" `x`";
    fs::create_directories(dir);
    fs::path script = dir / "kivro-agent";
    fs::path out = test::makeTempDir() / "out.txt";
    test::writeFile(script, "open(my $f, '>', $ENV{KIVRO_TEST_OUT}) or die;\n"
                            "local $/; my $in = <STDIN>;\n"
                            "print $f join('|', $0, @ARGV), \"\\n\", $in;\n");
    std::string installed = hc::installClaude(std::nullopt, script.string(), false, 45);
    std::string command = parsed(installed)["hooks"]["Stop"][0]["hooks"][0]["command"];
    ::setenv("KIVRO_TEST_OUT", out.c_str(), 1);
    std::string shell =
        "printf '%s' '{\"hook_event_name\":\"Stop\"}' | /bin/sh -c " + hc::shellQuoted(command);
    ASSERT_EQ(std::system(shell.c_str()), 0) << command;
    EXPECT_EQ(test::readFile(out), script.string() + "|claude\n{\"hook_event_name\":\"Stop\"}");
}

TEST(AgentHookConfig, OpenCodePluginCarriesTheMarkerAndApprovalsOnRequest) {
    std::string off = hc::openCodePlugin(helper, false);
    std::string on = hc::openCodePlugin(helper, true);
    EXPECT_NE(off.find("/Kivro/bin/kivro-agent"), std::string::npos);
    EXPECT_EQ(off.find("permission.ask"), std::string::npos);
    EXPECT_NE(on.find("permission.ask"), std::string::npos);
    EXPECT_TRUE(on.ends_with("};\n"));
    EXPECT_EQ(hc::openCodeStatus(off), (hc::Status{true, false}));
    EXPECT_EQ(hc::openCodeStatus(on), (hc::Status{true, true}));
    EXPECT_EQ(hc::openCodeStatus("export const Other = async () => ({});\n"), (hc::Status{false, false}));
    EXPECT_EQ(hc::openCodeStatus(std::nullopt), (hc::Status{false, false}));
}

TEST(AgentHookConfig, FindsAndRemovesOnlyTheLegacyNotifyLine) {
    const std::string toml = "model = \"o3\"\n"
                             "notify = [\"/usr/bin/perl\", \"/x/kivro-agent\", \"codex\"]\n"
                             "notify = [\"notify-send\"]\n"
                             "# kivro-agent was here\n"
                             "\n"
                             "  notify=[\"kivro-agent\"]\n"
                             "[tui]\n";
    EXPECT_TRUE(hc::hasLegacyCodexNotify(toml));
    EXPECT_EQ(hc::removeLegacyCodexNotify(toml),
              "model = \"o3\"\nnotify = [\"notify-send\"]\n# kivro-agent was here\n\n[tui]\n");
    EXPECT_FALSE(hc::hasLegacyCodexNotify("notify = [\"notify-send\"]"));
    EXPECT_EQ(hc::removeLegacyCodexNotify("a\nnotify = \"kivro-agent\""), "a");
}
