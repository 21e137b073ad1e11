#pragma once

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>

namespace kivro {

// One hook call of a coding agent, as its hook script sent it over the agent socket.
struct AgentEvent {
    enum class Source { claude, codex, grok, opencode };
    static constexpr std::array<Source, 4> allSources{Source::claude, Source::codex, Source::grok,
                                                      Source::opencode};

    struct Kind {
        struct ToolUse {
            std::string tool;
            bool operator==(const ToolUse&) const = default;
        };
        struct PermissionRequest {
            std::string tool;
            std::optional<std::string> detail;
            bool operator==(const PermissionRequest&) const = default;
        };
        struct NeedsInput {
            std::string text;
            bool operator==(const NeedsInput&) const = default;
        };
        struct TurnDone {
            std::optional<std::string> message;
            bool operator==(const TurnDone&) const = default;
        };
        struct SessionStart {
            bool operator==(const SessionStart&) const = default;
        };
        struct PromptSubmitted {
            bool operator==(const PromptSubmitted&) const = default;
        };
        struct ToolFinished {
            bool operator==(const ToolFinished&) const = default;
        };
        struct TurnAborted {
            bool operator==(const TurnAborted&) const = default;
        };
        struct SessionEnd {
            bool operator==(const SessionEnd&) const = default;
        };

        std::variant<ToolUse, PermissionRequest, NeedsInput, TurnDone, SessionStart, PromptSubmitted,
                     ToolFinished, TurnAborted, SessionEnd>
            value;

        template <class Case> bool is() const { return std::holds_alternative<Case>(value); }
        template <class Case> const Case* as() const { return std::get_if<Case>(&value); }
        bool operator==(const Kind&) const = default;
    };

    Source source = Source::claude;
    std::string sessionID;
    std::optional<std::string> cwd;
    Kind kind;
    std::optional<std::string> permissionMode;

    bool operator==(const AgentEvent&) const = default;

    // Permission modes in which an agent never asks (lower case).
    static const std::set<std::string, std::less<>>& autoModes();

    // What one line may cost to read: a hook's JSON nests far less deeply and holds far fewer
    // values, so a line beyond either is a runaway hook's, dropped before it is parsed.
    static constexpr std::size_t maxDepth = 64;
    static constexpr std::size_t maxValues = 100'000;
    // Texts an event keeps are cut to these lengths (characters for the agent's last message,
    // which the notch shows on one line; bytes for the others, a path's longest), so each session
    // costs little however much its hook sent.
    static constexpr std::size_t maxMessageCharacters = 1000;
    static constexpr std::size_t maxTextBytes = 4096;

    // Whether a line's JSON is within maxDepth and maxValues, found without parsing it.
    static bool withinLimits(std::string_view json);
    // The event of one socket line's JSON, or nothing when the line is to be dropped.
    static std::optional<AgentEvent> parse(Source claimed, std::string_view json);
    // Snake-case event names in the agents' camel form ("pre_tool_use" -> "PreToolUse").
    static std::optional<std::string> hookEventName(std::optional<std::string_view> name);
    // A one-line summary of a tool's input.
    static std::optional<std::string> detail(const nlohmann::json* toolInput);
    static Source resolvedSource(Source claimed, const nlohmann::json& object);

    // Whether a permission request of this event may be put to the user.
    bool wantsApproval() const;
};

std::string_view toString(AgentEvent::Source source);
std::optional<AgentEvent::Source> agentSourceFromString(std::string_view raw);
std::string_view displayName(AgentEvent::Source source);

} // namespace kivro
