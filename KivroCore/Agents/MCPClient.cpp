#include "KivroCore/Agents/MCPClient.h"

#include "KivroCore/Support/SearchPath.h"

#include <nlohmann/json.hpp>

namespace kivro {

namespace {

using Style = AgentHookConfig::MCPEntryStyle;
using Format = MCPClient::Format;

std::string join(const std::string& folder, std::string_view relative) {
    if (!folder.empty() && folder.back() == '/')
        return folder + std::string(relative);
    return folder + "/" + std::string(relative);
}

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
}

std::vector<MCPClient> catalogue() {
    std::vector<MCPClient> c;
    c.push_back({.id = "claude-code",
                 .name = "Claude Code",
                 .configPaths = {".claude.json"},
                 .detect = {".claude", ".claude.json"},
                 .format = Format::json("mcpServers", Style::typed),
                 .restartNeeded = false,
                 .cli = "claude",
                 .cliPaths = {},
                 .add = std::vector<std::string>{"mcp", "add", "--scope", "user", "--transport", "stdio",
                                                 "kivro", "--", "{BIN}"},
                 .remove = std::vector<std::string>{"mcp", "remove", "kivro", "--scope", "user"},
                 .desktopIDs = {},
                 .commands = {"claude"}});
    c.push_back({.id = "claude-desktop",
                 .name = "Claude",
                 .configPaths = {".config/Claude/claude_desktop_config.json"},
                 .detect = {".config/Claude"},
                 .format = Format::json("mcpServers", Style::plain),
                 .restartNeeded = true,
                 .cli = std::nullopt,
                 .cliPaths = {},
                 .add = std::nullopt,
                 .remove = std::nullopt,
                 .desktopIDs = {"claude-desktop.desktop"},
                 .commands = {"claude-desktop"}});
    c.push_back({.id = "codex",
                 .name = "Codex and ChatGPT",
                 .configPaths = {".codex/config.toml"},
                 .detect = {".codex"},
                 .format = Format::codexTOML(),
                 .restartNeeded = false,
                 .cli = "codex",
                 .cliPaths = {},
                 .add = std::vector<std::string>{"mcp", "add", "kivro", "--", "{BIN}"},
                 .remove = std::vector<std::string>{"mcp", "remove", "kivro"},
                 .desktopIDs = {},
                 .commands = {"codex"}});
    c.push_back({.id = "cursor",
                 .name = "Cursor",
                 .configPaths = {".cursor/mcp.json"},
                 .detect = {".cursor"},
                 .format = Format::json("mcpServers", Style::typed),
                 .restartNeeded = true,
                 .cli = std::nullopt,
                 .cliPaths = {},
                 .add = std::nullopt,
                 .remove = std::nullopt,
                 .desktopIDs = {"cursor.desktop"},
                 .commands = {"cursor"}});
    c.push_back(
        {.id = "vscode",
         .name = "VS Code",
         .configPaths = {".config/Code/User/mcp.json"},
         .detect = {".config/Code"},
         .format = Format::json("servers", Style::typed),
         .restartNeeded = false,
         .cli = "code",
         .cliPaths = {"/usr/share/code/bin/code", "/snap/bin/code"},
         .add = std::vector<std::string>{"--add-mcp", R"({"name":"kivro","command":"{BIN_JSON}","args":[]})"},
         .remove = std::nullopt,
         .desktopIDs = {"code.desktop"},
         .commands = {"code"}});
    c.push_back({.id = "windsurf",
                 .name = "Windsurf",
                 .configPaths = {".codeium/windsurf/mcp_config.json"},
                 .detect = {".codeium/windsurf"},
                 .format = Format::json("mcpServers", Style::plain),
                 .restartNeeded = true,
                 .cli = std::nullopt,
                 .cliPaths = {},
                 .add = std::nullopt,
                 .remove = std::nullopt,
                 .desktopIDs = {"windsurf.desktop"},
                 .commands = {"windsurf"}});
    c.push_back({.id = "gemini",
                 .name = "Gemini CLI",
                 .configPaths = {".gemini/settings.json"},
                 .detect = {".gemini"},
                 .format = Format::json("mcpServers", Style::plain),
                 .restartNeeded = false,
                 .cli = "gemini",
                 .cliPaths = {},
                 .add = std::vector<std::string>{"mcp", "add", "-s", "user", "kivro", "{BIN}"},
                 .remove = std::vector<std::string>{"mcp", "remove", "-s", "user", "kivro"},
                 .desktopIDs = {},
                 .commands = {"gemini"}});
    c.push_back({.id = "lmstudio",
                 .name = "LM Studio",
                 .configPaths = {".cache/lm-studio/mcp.json", ".lmstudio/mcp.json"},
                 .detect = {".lmstudio", ".cache/lm-studio"},
                 .format = Format::json("mcpServers", Style::plain),
                 .restartNeeded = false,
                 .cli = std::nullopt,
                 .cliPaths = {},
                 .add = std::nullopt,
                 .remove = std::nullopt,
                 .desktopIDs = {},
                 .commands = {}});
    c.push_back({.id = "zed",
                 .name = "Zed",
                 .configPaths = {".config/zed/settings.json"},
                 .detect = {".config/zed"},
                 .format = Format::json("context_servers", Style::zed),
                 .restartNeeded = false,
                 .cli = std::nullopt,
                 .cliPaths = {},
                 .add = std::nullopt,
                 .remove = std::nullopt,
                 .desktopIDs = {"dev.zed.Zed.desktop"},
                 .commands = {"zed", "zeditor"}});
    return c;
}

} // namespace

MCPClient::Lookup MCPClient::Lookup::fromVariables(std::string_view dataHome, std::string_view dataDirs,
                                                   std::string_view path) {
    Lookup lookup;
    std::vector<std::string> data;
    if (dataHome.starts_with('/'))
        data.emplace_back(dataHome);
    auto dirs = searchPath::folders(dataDirs);
    if (dirs.empty())
        dirs = {"/usr/local/share", "/usr/share"};
    data.insert(data.end(), dirs.begin(), dirs.end());
    for (const auto& folder : data)
        lookup.applicationFolders.push_back(join(folder, "applications"));
    lookup.searchPath = searchPath::folders(path);
    return lookup;
}

const std::vector<MCPClient>& MCPClient::all() {
    static const std::vector<MCPClient> clients = catalogue();
    return clients;
}

const MCPClient* MCPClient::find(std::string_view id) {
    for (const auto& client : all()) {
        if (client.id == id)
            return &client;
    }
    return nullptr;
}

bool MCPClient::isInstalled(const std::string& home, const Exists& exists, const Lookup& lookup) const {
    for (const auto& path : detect) {
        if (exists(path.starts_with('/') ? path : join(home, path)))
            return true;
    }
    for (const auto& folder : lookup.applicationFolders) {
        for (const auto& desktopID : desktopIDs) {
            if (exists(join(folder, desktopID)))
                return true;
        }
    }
    for (const auto& folder : lookup.searchPath) {
        for (const auto& command : commands) {
            if (exists(join(folder, command)))
                return true;
        }
    }
    return false;
}

std::string MCPClient::configURL(const std::string& home, const Exists& exists) const {
    if (configPaths.size() == 1)
        return join(home, configPaths.front());
    for (const auto& candidate : configPaths) {
        std::string path = join(home, candidate);
        if (exists(path.substr(0, path.rfind('/'))))
            return path;
    }
    return join(home, configPaths.back());
}

std::optional<std::vector<std::string>> MCPClient::addArguments(std::string_view command) const {
    if (!add)
        return std::nullopt;
    std::string escaped;
    try {
        escaped = nlohmann::json(std::string(command)).dump();
        escaped = escaped.substr(1, escaped.size() - 2);
    } catch (const nlohmann::json::exception&) {
        escaped = std::string(command);
    }
    std::vector<std::string> arguments = *add;
    for (auto& argument : arguments) {
        replaceAll(argument, "{BIN_JSON}", escaped);
        replaceAll(argument, "{BIN}", command);
    }
    return arguments;
}

} // namespace kivro
