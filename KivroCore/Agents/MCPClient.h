#pragma once

#include "KivroCore/Agents/AgentHookConfigMCP.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kivro {

// One AI app that can run the MCP command: how to tell it is installed, where its MCP settings
// live and in which format, and its own command-line tool where it has one. Reads nothing by
// itself; the caller answers whether a path exists.
struct MCPClient {
    struct Format {
        enum class Kind { json, codexTOML };
        Kind kind = Kind::json;
        std::string key;
        AgentHookConfig::MCPEntryStyle style = AgentHookConfig::MCPEntryStyle::plain;

        static Format json(std::string key, AgentHookConfig::MCPEntryStyle style) {
            return {Kind::json, std::move(key), style};
        }
        static Format codexTOML() { return {Kind::codexTOML, {}, AgentHookConfig::MCPEntryStyle::plain}; }
        bool operator==(const Format&) const = default;
    };

    // Where desktop entries and commands are looked for (folders, absolute).
    struct Lookup {
        std::vector<std::string> applicationFolders;
        std::vector<std::string> searchPath;
        // From the XDG data folders and PATH as the environment gives them; relative entries are
        // ignored, absent ones take the XDG defaults.
        static Lookup fromVariables(std::string_view dataHome, std::string_view dataDirs,
                                    std::string_view path);
        bool operator==(const Lookup&) const = default;
    };

    using Exists = std::function<bool(const std::string& path)>;

    std::string id;
    std::string name;
    std::vector<std::string> configPaths; // relative to the home folder, best first
    std::vector<std::string> detect;      // relative to home unless absolute
    Format format;
    bool restartNeeded = false;
    std::optional<std::string> cli;
    std::vector<std::string> cliPaths;
    std::optional<std::vector<std::string>> add; // "{BIN}" and "{BIN_JSON}" are placeholders
    std::optional<std::vector<std::string>> remove;
    // Desktop-file ids and command names that also show the app is installed.
    std::vector<std::string> desktopIDs;
    std::vector<std::string> commands;

    bool operator==(const MCPClient&) const = default;

    static const std::vector<MCPClient>& all();
    static const MCPClient* find(std::string_view id);

    bool isInstalled(const std::string& home, const Exists& exists, const Lookup& lookup = {}) const;
    std::string configURL(const std::string& home, const Exists& exists) const;
    std::optional<std::vector<std::string>> addArguments(std::string_view command) const;
    std::optional<std::vector<std::string>> removeArguments() const { return remove; }
};

} // namespace kivro
