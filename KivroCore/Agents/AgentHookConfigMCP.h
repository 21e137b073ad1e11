#pragma once

#include "KivroCore/Agents/AgentHookConfig.h"
#include "KivroCore/Agents/OrderedJSON.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

// The MCP half of the agents' configuration editor: registers the MCP command in AI apps' JSON
// and TOML settings, removes it, and reads back what is registered.
namespace kivro::AgentHookConfig {

inline constexpr std::string_view mcpName = "kivro";
inline constexpr std::string_view mcpMarker = "kivro-mcp";
inline constexpr std::string_view codexMCPComment = "# added by Kivro";
inline constexpr std::string_view tomlHeader = R"(^\s*\[\[?\s*([A-Za-z0-9_\-."' ]+?)\s*\]\]?\s*(#.*)?$)";

enum class MCPEntryStyle { plain, typed, zed };

// A server entry is ours when its command runs kivro-mcp; a server of our name that runs anything
// else is the user's own, which no edit of ours overwrites or removes.
bool isOurCommand(std::string_view command);

class MCPConfigError final : public std::runtime_error {
public:
    // tooDeepJSON: nested deeper than OrderedJSON::maxDepth; notJSONObject: the file's top level;
    // serversNotObject: the value under the servers key; foreignServer: a server of our name is
    // the user's own.
    enum class Kind {
        invalidJSON,
        tooDeepJSON,
        notJSONObject,
        serversNotObject,
        foreignServer,
        invalidTOML,
        foreignTOMLEntry
    };
    explicit MCPConfigError(Kind kind);
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

OrderedJSON mcpEntry(MCPEntryStyle style, std::string_view command);

// Both edit the text in place, comments and trailing commas allowed, and throw MCPConfigError; the
// caller then writes nothing. When the top-level key appears more than once, our entry goes into
// the last one, the one readers see.
std::string installMCP(std::optional<std::string_view> bytes, std::string_view key, const OrderedJSON& entry);
// `original` is the file before Kivro first edited it (nothing when Kivro made it): a container
// our removal empties stays when the file had it, and a file that was blank is given back as it
// was. Nothing when Kivro made the file and it held nothing but our entry: the caller then removes
// the file.
std::optional<std::string> uninstallMCP(std::optional<std::string_view> bytes, std::string_view key,
                                        Original original = std::nullopt);
// Whether the file holds nothing but our entry (one we created): it then needs no backup. A blank
// file is the user's.
bool holdsOnlyOurMCP(std::optional<std::string_view> bytes, std::string_view key);
// The registered command, also from files with comments; nothing when not registered.
std::optional<std::string> mcpCommand(std::optional<std::string_view> bytes, std::string_view key);

// Our table with its comment line, each line ended with `lineEnd`.
std::string codexMCPBlock(std::string_view command, std::string_view lineEnd = "\n");
// Both keep every byte but our server's: its table goes (or, on install, is written anew after the
// rest with one line break before it), and the tables below it ([mcp_servers.kivro.env]) stay
// on install and go with it on removal. Install throws MCPConfigError: invalidTOML for text Codex
// could not read, foreignServer when the server of our name is the user's own, foreignTOMLEntry
// when it is written another way (an inline table, dotted keys) or ours would not be read as
// written; the result always parses. Uninstall throws foreignTOMLEntry when a server of ours is
// left after ours went, and gives back what uninstallMCP does for the file Kivro made or found
// blank.
std::string installCodexMCP(std::string_view toml, std::string_view command);
std::optional<std::string> uninstallCodexMCP(std::string_view toml, Original original = std::nullopt);
bool holdsOnlyOurCodexMCP(std::optional<std::string_view> toml);
std::optional<std::string> codexMCPCommand(std::string_view toml);

} // namespace kivro::AgentHookConfig
