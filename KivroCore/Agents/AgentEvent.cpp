#include "KivroCore/Agents/AgentEvent.h"

#include "KivroCore/Support/JsonDepth.h"
#include "KivroCore/Text/Unicode.h"

#include <nlohmann/json.hpp>

namespace kivro {

namespace {

using json = nlohmann::json;

// A key holds a string only when its value is a non-empty string; what is kept of it is at most
// `limit` bytes, cut at a character's end.
std::optional<std::string> stringAt(const json& object, std::string_view key,
                                    std::size_t limit = AgentEvent::maxTextBytes) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return std::nullopt;
    const auto& text = it->get_ref<const std::string&>();
    if (text.empty())
        return std::nullopt;
    if (text.size() <= limit)
        return text;
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end);
}

// The agent's last message, which only one line of the notch shows.
std::optional<std::string> message(const json& object, std::string_view key) {
    auto text = stringAt(object, key, std::string::npos);
    if (!text)
        return std::nullopt;
    return text::characterPrefix(*text, AgentEvent::maxMessageCharacters);
}

std::optional<std::string> firstString(const json& object, std::string_view a, std::string_view b) {
    if (auto value = stringAt(object, a))
        return value;
    return stringAt(object, b);
}

std::optional<AgentEvent::Kind> notificationKind(const json& object) {
    auto type = firstString(object, "notification_type", "notificationType");
    if (!type)
        return std::nullopt;
    if (*type == "permission_prompt")
        return AgentEvent::Kind{AgentEvent::Kind::NeedsInput{"Needs your permission"}};
    if (*type == "elicitation_dialog" || *type == "elicitation_url_dialog" || *type == "agent_needs_input")
        return AgentEvent::Kind{AgentEvent::Kind::NeedsInput{"Has a question"}};
    return std::nullopt;
}

std::optional<AgentEvent::Kind> kindFor(const std::string& name, AgentEvent::Source resolved,
                                        const json& object) {
    using K = AgentEvent::Kind;
    auto lastMessage = [&] {
        auto text = message(object, "last_assistant_message");
        return text ? text : message(object, "lastAssistantMessage");
    };
    if (name == "SessionStart")
        return K{K::SessionStart{}};
    if (name == "UserPromptSubmit")
        return K{K::PromptSubmitted{}};
    if (name == "PreToolUse")
        return K{K::ToolUse{firstString(object, "tool_name", "toolName").value_or("tool")}};
    if (name == "PostToolUse")
        return K{K::ToolFinished{}};
    if (name == "PermissionRequest") {
        const json* input = nullptr;
        for (const char* key : {"tool_input", "toolInput"}) {
            if (auto it = object.find(key); it != object.end()) {
                input = &*it;
                break;
            }
        }
        return K{K::PermissionRequest{firstString(object, "tool_name", "toolName").value_or("a tool"),
                                      AgentEvent::detail(input)}};
    }
    if (name == "Notification")
        return notificationKind(object);
    if (name == "Stop") {
        if (resolved == AgentEvent::Source::grok) {
            auto reason = stringAt(object, "reason");
            if (reason && *reason != "end_turn")
                return K{K::SessionEnd{}};
        }
        return K{K::TurnDone{lastMessage()}};
    }
    if (name == "StopFailure" || name == "StopCancelled")
        return K{K::TurnAborted{}};
    if (name == "SessionEnd")
        return K{K::SessionEnd{}};
    return std::nullopt;
}

} // namespace

const std::set<std::string, std::less<>>& AgentEvent::autoModes() {
    static const std::set<std::string, std::less<>> modes{"bypasspermissions", "dontask", "never",
                                                          "full-access", "danger-full-access"};
    return modes;
}

bool AgentEvent::withinLimits(std::string_view json) {
    const JsonExtent extent = jsonExtent(json, maxDepth, maxValues);
    return extent.depth <= maxDepth && extent.values <= maxValues;
}

std::optional<AgentEvent> AgentEvent::parse(Source claimed, std::string_view text) {
    if (!withinLimits(text))
        return std::nullopt;
    json object;
    try {
        object = json::parse(text);
    } catch (const json::exception&) {
        return std::nullopt;
    }
    if (!object.is_object())
        return std::nullopt;

    auto cwd = stringAt(object, "cwd");
    if (firstString(object, "subagentType", "subagent_type"))
        return std::nullopt;

    auto name = hookEventName(firstString(object, "hook_event_name", "hookEventName"));
    if (!name) {
        if (claimed != Source::codex || stringAt(object, "type") != "agent-turn-complete")
            return std::nullopt;
        return AgentEvent{Source::codex, "codex:" + cwd.value_or("default"), cwd,
                          Kind{Kind::TurnDone{message(object, "last-assistant-message")}}, std::nullopt};
    }

    Source resolved = resolvedSource(claimed, object);
    auto kind = kindFor(*name, resolved, object);
    if (!kind)
        return std::nullopt;
    return AgentEvent{resolved,
                      firstString(object, "session_id", "sessionId").value_or(std::string(toString(claimed))),
                      cwd, std::move(*kind), firstString(object, "permission_mode", "permissionMode")};
}

std::optional<std::string> AgentEvent::hookEventName(std::optional<std::string_view> name) {
    if (!name || name->empty())
        return std::nullopt;
    if (name->find('_') == std::string_view::npos)
        return std::string(*name);
    std::string out;
    std::size_t start = 0;
    while (start <= name->size()) {
        std::size_t end = name->find('_', start);
        if (end == std::string_view::npos)
            end = name->size();
        std::string_view piece = name->substr(start, end - start);
        if (!piece.empty()) {
            char first = piece.front();
            if (first >= 'a' && first <= 'z')
                first = static_cast<char>(first - 'a' + 'A');
            out += first;
            out += piece.substr(1);
        }
        start = end + 1;
    }
    return out;
}

std::optional<std::string> AgentEvent::detail(const json* toolInput) {
    if (!toolInput || !toolInput->is_object())
        return std::nullopt;
    for (const char* key : {"command", "file_path", "path", "url", "pattern", "description", "prompt"}) {
        if (auto text = stringAt(*toolInput, key))
            return text::characterPrefix(*text, 300);
    }
    return std::nullopt;
}

AgentEvent::Source AgentEvent::resolvedSource(Source claimed, const json& object) {
    if (claimed == Source::grok || (object.is_object() && object.contains("hookEventName")))
        return Source::grok;
    return claimed;
}

bool AgentEvent::wantsApproval() const {
    if (!permissionMode)
        return true;
    return !autoModes().contains(text::lowercased(*permissionMode));
}

std::string_view toString(AgentEvent::Source source) {
    switch (source) {
    case AgentEvent::Source::claude:
        return "claude";
    case AgentEvent::Source::codex:
        return "codex";
    case AgentEvent::Source::grok:
        return "grok";
    case AgentEvent::Source::opencode:
        return "opencode";
    }
    return "claude";
}

std::optional<AgentEvent::Source> agentSourceFromString(std::string_view raw) {
    for (auto source : AgentEvent::allSources) {
        if (toString(source) == raw)
            return source;
    }
    return std::nullopt;
}

std::string_view displayName(AgentEvent::Source source) {
    switch (source) {
    case AgentEvent::Source::claude:
        return "Claude Code";
    case AgentEvent::Source::codex:
        return "Codex";
    case AgentEvent::Source::grok:
        return "Grok";
    case AgentEvent::Source::opencode:
        return "OpenCode";
    }
    return "Claude Code";
}

} // namespace kivro
