#include "KivroCore/Agents/MCPClient.h"

#include <gtest/gtest.h>

#include <set>

using namespace kivro;

namespace {

MCPClient::Exists existing(std::set<std::string> paths) {
    return [paths = std::move(paths)](const std::string& p) { return paths.contains(p); };
}

const MCPClient& client(std::string_view id) {
    const MCPClient* c = MCPClient::find(id);
    if (!c)
        throw std::runtime_error("no client " + std::string(id));
    return *c;
}

} // namespace

TEST(MCPClient, CatalogueListsTheNineAppsInOrder) {
    std::vector<std::string> ids;
    for (const auto& c : MCPClient::all())
        ids.push_back(c.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"claude-code", "claude-desktop", "codex", "cursor", "vscode",
                                             "windsurf", "gemini", "lmstudio", "zed"}));
    EXPECT_EQ(client("zed").format,
              MCPClient::Format::json("context_servers", AgentHookConfig::MCPEntryStyle::zed));
    EXPECT_EQ(client("codex").format, MCPClient::Format::codexTOML());
    EXPECT_EQ(client("vscode").configPaths, std::vector<std::string>{".config/Code/User/mcp.json"});
    EXPECT_EQ(client("claude-desktop").configPaths,
              std::vector<std::string>{".config/Claude/claude_desktop_config.json"});
    EXPECT_TRUE(client("cursor").restartNeeded);
    EXPECT_FALSE(client("gemini").restartNeeded);
}

TEST(MCPClient, PicksLMStudiosSettingsByWhichFolderExists) {
    const MCPClient& lm = client("lmstudio");
    EXPECT_EQ(lm.configURL("/h", existing({"/h/.lmstudio"})), "/h/.lmstudio/mcp.json");
    EXPECT_EQ(lm.configURL("/h", existing({"/h/.lmstudio", "/h/.cache/lm-studio"})),
              "/h/.cache/lm-studio/mcp.json");
    EXPECT_EQ(lm.configURL("/h", existing({})), "/h/.lmstudio/mcp.json");
    EXPECT_EQ(client("zed").configURL("/h/", existing({})), "/h/.config/zed/settings.json");
}

TEST(MCPClient, DetectsInstalledAppsByFoldersDesktopEntriesAndCommands) {
    auto lookup = MCPClient::Lookup::fromVariables("/h/.local/share",
                                                   "/usr/share:relative:/var/lib/flatpak/exports/share",
                                                   "/usr/bin:bin:/h/.local/bin");
    EXPECT_EQ(lookup.applicationFolders,
              (std::vector<std::string>{"/h/.local/share/applications", "/usr/share/applications",
                                        "/var/lib/flatpak/exports/share/applications"}));
    EXPECT_EQ(lookup.searchPath, (std::vector<std::string>{"/usr/bin", "/h/.local/bin"}));
    EXPECT_EQ(MCPClient::Lookup::fromVariables("", "", "").applicationFolders,
              (std::vector<std::string>{"/usr/local/share/applications", "/usr/share/applications"}));

    EXPECT_TRUE(client("claude-desktop").isInstalled("/h", existing({"/h/.config/Claude"}), lookup));
    EXPECT_TRUE(
        client("vscode").isInstalled("/h", existing({"/usr/share/applications/code.desktop"}), lookup));
    EXPECT_TRUE(client("zed").isInstalled("/h", existing({"/h/.local/bin/zed"}), lookup));
    EXPECT_TRUE(client("gemini").isInstalled("/h", existing({"/h/.gemini"})));
    EXPECT_FALSE(
        client("cursor").isInstalled("/h", existing({"/h/.local/bin/code", "/h/.cursorrules"}), lookup));
    EXPECT_FALSE(
        client("cursor").isInstalled("/h", existing({"/bin/cursor"}), lookup)); // not on the search path
}

TEST(MCPClient, FillsTheToolArguments) {
    const std::string command = R"(/home/ann/My "Apps"\x/kivro-mcp)";
    EXPECT_EQ(
        client("vscode").addArguments(command),
        (std::vector<std::string>{
            "--add-mcp", R"({"name":"kivro","command":"/home/ann/My \"Apps\"\\x/kivro-mcp","args":[]})"}));
    EXPECT_EQ(client("claude-code").addArguments(command),
              (std::vector<std::string>{"mcp", "add", "--scope", "user", "--transport", "stdio", "kivro",
                                        "--", command}));
    EXPECT_EQ(client("codex").addArguments(command)->back(), command);
    EXPECT_EQ(client("gemini").addArguments(command)->back(), command);
    for (const char* id : {"cursor", "windsurf", "lmstudio", "zed", "claude-desktop"})
        EXPECT_FALSE(client(id).addArguments(command)) << id;
    EXPECT_FALSE(client("vscode").removeArguments());
    EXPECT_EQ(client("codex").removeArguments(), (std::vector<std::string>{"mcp", "remove", "kivro"}));
}
