#pragma once

#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

// Side-effect-free editors of the coding agents' own configuration: bytes in, bytes out. Every
// JSON edit keeps the file's member order, scalar text and indent unit, and touches only the
// hooks whose command carries the marker.
namespace kivro::AgentHookConfig {

inline constexpr std::string_view marker = "kivro-agent";
inline constexpr std::string_view approvalEvent = "PermissionRequest";

inline constexpr std::array<std::string_view, 6> claudeEvents{
    "SessionStart", "UserPromptSubmit", "PreToolUse", "Notification", "Stop", "SessionEnd"};
inline constexpr std::array<std::string_view, 5> codexEvents{"SessionStart", "UserPromptSubmit", "PreToolUse",
                                                             "Stop", "SessionEnd"};
inline constexpr std::array<std::string_view, 9> grokEvents{"SessionStart", "UserPromptSubmit", "PreToolUse",
                                                            "PostToolUse",  "Notification",     "Stop",
                                                            "StopFailure",  "StopCancelled",    "SessionEnd"};

class ConfigError final : public std::runtime_error {
public:
    enum class Kind { notJSONObject };
    explicit ConfigError(Kind kind);
    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

struct Status {
    bool connected = false;
    bool approvals = false;
    bool operator==(const Status&) const = default;
};

// One word for a POSIX shell: single-quoted, each embedded quote written as '\''.
std::string shellQuoted(std::string_view word);

// The hook command line the agent runs through its shell.
std::string claudeCommand(std::string_view helper);
std::string codexCommand(std::string_view helper);
std::string grokCommand(std::string_view helper);

// The file as it was before Kivro first edited it (the backup kept beside it); nothing when Kivro
// made the file. What an edit leaves empty goes only when Kivro had added it, so adding and
// removing our hooks gives the user's file back byte for byte.
using Original = std::optional<std::string_view>;

// Install and uninstall edit the text in place (comments and trailing commas allowed) and throw
// OrderedJSON::ParseError for text that is not JSON and ConfigError when the top level is not an
// object.
std::string installClaude(std::optional<std::string_view> bytes, std::string_view helper, bool approvals,
                          int approvalTimeout, Original original = std::nullopt);
std::string installCodex(std::optional<std::string_view> bytes, std::string_view helper, bool approvals,
                         int approvalTimeout, Original original = std::nullopt);
std::string installGrok(std::optional<std::string_view> bytes, std::string_view helper,
                        Original original = std::nullopt);
std::string uninstallClaude(std::optional<std::string_view> bytes, Original original = std::nullopt);
std::string uninstallCodex(std::optional<std::string_view> bytes, Original original = std::nullopt);
std::string uninstallGrok(std::optional<std::string_view> bytes, Original original = std::nullopt);

Status claudeStatus(std::optional<std::string_view> bytes);
Status codexStatus(std::optional<std::string_view> bytes);
Status grokStatus(std::optional<std::string_view> bytes);

// The OpenCode plugin module. It finds the hook script itself (in the product folder of the
// data home), so `helper` only documents the caller's intent.
std::string openCodePlugin(std::string_view helper, bool approvals);
Status openCodeStatus(std::optional<std::string_view> text);

bool hasLegacyCodexNotify(std::string_view toml);
std::string removeLegacyCodexNotify(std::string_view toml);

} // namespace kivro::AgentHookConfig
