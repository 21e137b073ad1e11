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

class MCPConfigError final : public std::runtime_error {
public:
    enum class Kind { invalidJSON, notJSONObject, invalidTOML, foreignTOMLEntry };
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
// our removal empties stays when the file had it. Empty when Kivro made the file and it held
// nothing but our entry: the caller then removes the file.
std::string uninstallMCP(std::optional<std::string_view> bytes, std::string_view key,
                         Original original = std::nullopt);
// Whether the file holds nothing but our entry (one we created): it then needs no backup.
bool holdsOnlyOurMCP(std::optional<std::string_view> bytes, std::string_view key);
// The registered command, also from files with comments; nothing when not registered.
std::optional<std::string> mcpCommand(std::optional<std::string_view> bytes, std::string_view key);

std::string codexMCPBlock(std::string_view command);
// Both keep every byte but our table's. Install throws MCPConfigError: invalidTOML for text Codex
// could not read, foreignTOMLEntry when a server of our name is written another way (an inline
// table, dotted keys) or ours would not be read as written; the result always parses. Uninstall
// throws foreignTOMLEntry when such a server is left after ours went.
std::string installCodexMCP(std::string_view toml, std::string_view command);
std::string uninstallCodexMCP(std::string_view toml);
std::optional<std::string> codexMCPCommand(std::string_view toml);

} // namespace kivro::AgentHookConfig
