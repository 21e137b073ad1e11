#include "KivroCore/Agents/AgentHookConfig.h"

#include "KivroCore/Agents/JSONSettingsFile.h"
#include "KivroCore/Agents/JSONText.h"
#include "KivroCore/Agents/OrderedJSON.h"
#include "KivroCore/Text/AsciiText.h"
#include "KivroCore/Text/Unicode.h"

#include <span>
#include <sstream>
#include <vector>

namespace kivro::AgentHookConfig {

namespace {

std::string command(std::string_view helper, std::string_view source) {
    return "/usr/bin/perl " + shellQuoted(helper) + " " + std::string(source);
}

bool isOurHook(const OrderedJSON& hook) {
    const OrderedJSON* cmd = hook["command"];
    if (!cmd)
        return false;
    auto text = cmd->stringValue();
    return text && text->find(marker) != std::string::npos;
}

bool isOurGroup(const OrderedJSON& group) {
    const OrderedJSON* hooks = group["hooks"];
    if (!hooks || !hooks->elements())
        return false;
    for (const auto& hook : *hooks->elements()) {
        if (hook.isObject() && isOurHook(hook))
            return true;
    }
    return false;
}

bool holdsOurGroup(const OrderedJSON& hooks, std::string_view event) {
    const OrderedJSON* groups = hooks[event];
    if (!groups || !groups->elements())
        return false;
    for (const auto& group : *groups->elements()) {
        if (group.isObject() && isOurGroup(group))
            return true;
    }
    return false;
}

JSONSettingsFile readObject(std::optional<std::string_view> bytes) {
    JSONSettingsFile file = JSONSettingsFile::read(bytes);
    if (!file.root.isObject())
        throw ConfigError(ConfigError::Kind::notJSONObject);
    return file;
}

OrderedJSON hookObject(const std::string& cmd, std::optional<int> timeout, bool async) {
    OrderedJSON::Members members{{"type", OrderedJSON::string("command")},
                                 {"command", OrderedJSON::string(cmd)}};
    if (async)
        members.push_back({"async", OrderedJSON::scalar("true")});
    if (timeout)
        members.push_back({"timeout", OrderedJSON::scalar(std::to_string(*timeout))});
    return OrderedJSON::object(std::move(members));
}

OrderedJSON group(OrderedJSON hook) {
    return OrderedJSON::object({{"hooks", OrderedJSON::array({std::move(hook)})}});
}

struct Wanted {
    std::string event;
    OrderedJSON hook;
};

OrderedJSON hooksHolding(const std::vector<Wanted>& wanted) {
    OrderedJSON hooks = OrderedJSON::object();
    for (const auto& w : wanted) {
        const OrderedJSON* existing = hooks[w.event];
        OrderedJSON groups = existing ? *existing : OrderedJSON::array();
        groups.mutableElements()->push_back(group(w.hook));
        hooks.set(w.event, std::move(groups));
    }
    return hooks;
}

JSONText readText(std::string_view bytes) {
    JSONText text = JSONText::parse(bytes);
    if (!text.root().isObject())
        throw ConfigError(ConfigError::Kind::notJSONObject);
    return text;
}

const JSONText::Node* hooksOf(const JSONText& text) {
    auto at = text.root().firstIndexOf("hooks");
    return at ? &text.root().items[*at].value : nullptr;
}

// Whether the file held the hooks object (or, given an event, that event's list) before Kivro
// first edited it; a file Kivro made held nothing.
bool heldBefore(Original original, std::optional<std::string_view> event) {
    if (!original || kivro::text::isBlank(*original))
        return false;
    try {
        JSONText before = JSONText::parse(*original);
        const JSONText::Node* hooks = hooksOf(before);
        if (!hooks || !event)
            return hooks != nullptr;
        return hooks->firstIndexOf(*event).has_value();
    } catch (const OrderedJSON::ParseError&) {
        return true; // unknown: keep what is there
    }
}

// The white space inside the root, the hooks object or one event's list (as far as `path` goes)
// when it was empty before Kivro first edited the file: what a removal that empties it again
// puts back.
std::string blankBefore(Original original, std::initializer_list<std::string_view> path) {
    if (!original || kivro::text::isBlank(*original))
        return {};
    try {
        JSONText before = JSONText::parse(*original);
        const JSONText::Node* node = &before.root();
        for (std::string_view key : path) {
            auto at = node->isObject() ? node->firstIndexOf(key) : std::nullopt;
            if (!at)
                return {};
            node = &node->items[*at].value;
        }
        return before.blankInside(*node);
    } catch (const OrderedJSON::ParseError&) {
        return {};
    }
}

// Removes every group that holds one of our hooks, one splice at a time, leaving all else as
// it is. Gives the events whose lists only our groups had filled.
std::vector<std::string> strip(std::string& bytes, Original original) {
    std::vector<std::string> emptied;
    while (true) {
        JSONText text = readText(bytes);
        const JSONText::Node* hooks = hooksOf(text);
        if (!hooks || !hooks->isObject())
            return emptied;
        bool removed = false;
        for (const auto& event : hooks->items) {
            const JSONText::Node& groups = event.value;
            if (!groups.isArray())
                continue;
            for (std::size_t i = 0; i < groups.items.size() && !removed; ++i) {
                const JSONText::Node& g = groups.items[i].value;
                if (!g.isObject() || !isOurGroup(g.value()))
                    continue;
                if (groups.items.size() == 1)
                    emptied.push_back(*event.key);
                bytes = text.removed(groups, i, blankBefore(original, {"hooks", *event.key}));
                removed = true;
            }
            if (removed)
                break;
        }
        if (!removed)
            return emptied;
    }
}

// Removes the event lists that our removal emptied and that Kivro had added.
void dropEmptied(std::string& bytes, const std::vector<std::string>& events, Original original) {
    for (const auto& event : events) {
        if (heldBefore(original, event))
            continue;
        JSONText text = readText(bytes);
        const JSONText::Node* hooks = hooksOf(text);
        auto at = hooks && hooks->isObject() ? hooks->firstIndexOf(event) : std::nullopt;
        if (!at)
            continue;
        const JSONText::Node& groups = hooks->items[*at].value;
        if (groups.isArray() && groups.items.empty())
            bytes = text.removed(*hooks, *at, blankBefore(original, {"hooks"}));
    }
}

std::string install(std::optional<std::string_view> bytes, Original original,
                    const std::vector<Wanted>& wanted) {
    if (!bytes || kivro::text::isBlank(*bytes)) {
        JSONSettingsFile file = readObject(bytes);
        file.root.set("hooks", hooksHolding(wanted));
        return file.bytes();
    }
    std::string out(*bytes);
    {
        JSONText text = readText(out);
        const JSONText::Node* hooks = hooksOf(text);
        if (!hooks)
            return text.appended(text.root(), "hooks", hooksHolding(wanted));
        if (!hooks->isObject())
            return text.replaced(*hooks, hooksHolding(wanted));
    }
    auto emptied = strip(out, original);
    for (const auto& w : wanted) {
        JSONText text = readText(out);
        const JSONText::Node& hooks = *hooksOf(text);
        auto at = hooks.firstIndexOf(w.event);
        if (!at)
            out = text.appended(hooks, w.event, OrderedJSON::array({group(w.hook)}));
        else if (const JSONText::Node& groups = hooks.items[*at].value; groups.isArray())
            out = text.appended(groups, std::nullopt, group(w.hook));
        else
            out = text.replaced(groups, OrderedJSON::array({group(w.hook)}));
        std::erase(emptied, w.event);
    }
    dropEmptied(out, emptied, original);
    return out;
}

template <std::size_t N>
std::string install(std::optional<std::string_view> bytes, Original original,
                    const std::array<std::string_view, N>& events, const std::string& cmd, bool approvals,
                    int approvalTimeout, bool async, std::optional<int> timeout) {
    std::vector<Wanted> wanted;
    for (auto event : events)
        wanted.push_back({std::string(event), hookObject(cmd, timeout, async)});
    if (approvals)
        wanted.push_back({std::string(approvalEvent), hookObject(cmd, approvalTimeout, false)});
    return install(bytes, original, wanted);
}

std::string uninstall(std::optional<std::string_view> bytes, Original original) {
    if (!bytes || kivro::text::isBlank(*bytes))
        return readObject(bytes).bytes();
    std::string out(*bytes);
    {
        JSONText text = readText(out);
        const JSONText::Node* hooks = hooksOf(text);
        if (!hooks || !hooks->isObject() || hooks->items.empty())
            return out;
    }
    dropEmptied(out, strip(out, original), original);
    JSONText text = readText(out);
    const JSONText::Node* hooks = hooksOf(text);
    if (hooks->items.empty() && !heldBefore(original, std::nullopt))
        out = text.removed(text.root(), *text.root().firstIndexOf("hooks"), blankBefore(original, {}));
    return out;
}

template <std::size_t N>
Status status(std::optional<std::string_view> bytes, const std::array<std::string_view, N>& events) {
    if (!bytes || kivro::text::isBlank(*bytes))
        return {};
    try {
        const OrderedJSON root = JSONText::parse(*bytes).root().value();
        const OrderedJSON* hooks = root["hooks"];
        if (!hooks || !hooks->isObject())
            return {};
        Status result;
        for (auto event : events)
            result.connected = result.connected || holdsOurGroup(*hooks, event);
        result.approvals = holdsOurGroup(*hooks, approvalEvent);
        return result;
    } catch (const OrderedJSON::ParseError&) {
        return {};
    }
}

bool isLegacyNotifyLine(std::string_view line) {
    return kivro::text::trimmedSpacesAndTabs(line).starts_with("notify") &&
           line.find(marker) != std::string_view::npos;
}

} // namespace

ConfigError::ConfigError(Kind kind)
    : std::runtime_error("The agent's hooks file isn't a JSON object, so Kivro left it alone."),
      m_kind(kind) {}

std::string shellQuoted(std::string_view word) {
    std::string out = "'";
    for (char c : word) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    out += '\'';
    return out;
}

std::string claudeCommand(std::string_view helper) {
    return command(helper, "claude");
}
std::string codexCommand(std::string_view helper) {
    return command(helper, "codex");
}
std::string grokCommand(std::string_view helper) {
    return command(helper, "grok");
}

std::string installClaude(std::optional<std::string_view> bytes, std::string_view helper, bool approvals,
                          int approvalTimeout, Original original) {
    return install(bytes, original, claudeEvents, claudeCommand(helper), approvals, approvalTimeout, true,
                   std::nullopt);
}

std::string installCodex(std::optional<std::string_view> bytes, std::string_view helper, bool approvals,
                         int approvalTimeout, Original original) {
    return install(bytes, original, codexEvents, codexCommand(helper), approvals, approvalTimeout, true,
                   std::nullopt);
}

std::string installGrok(std::optional<std::string_view> bytes, std::string_view helper, Original original) {
    return install(bytes, original, grokEvents, grokCommand(helper), false, 0, false, 5);
}

std::string uninstallClaude(std::optional<std::string_view> bytes, Original original) {
    return uninstall(bytes, original);
}
std::string uninstallCodex(std::optional<std::string_view> bytes, Original original) {
    return uninstall(bytes, original);
}
std::string uninstallGrok(std::optional<std::string_view> bytes, Original original) {
    return uninstall(bytes, original);
}

Status claudeStatus(std::optional<std::string_view> bytes) {
    return status(bytes, claudeEvents);
}
Status codexStatus(std::optional<std::string_view> bytes) {
    return status(bytes, codexEvents);
}
Status grokStatus(std::optional<std::string_view> bytes) {
    return status(bytes, grokEvents);
}

std::string openCodePlugin(std::string_view /*helper*/, bool approvals) {
    std::string text = R"JS(// Shows OpenCode sessions in the Kivro notch on this computer.
// Written by Kivro when you connect OpenCode in Settings, AI Agents, and removed
// when you disconnect it. Events go to Kivro over a private socket on this computer.
import { execFileSync } from "node:child_process";
import { homedir } from "node:os";

const DATA_HOME =
  process.env.XDG_DATA_HOME && process.env.XDG_DATA_HOME.startsWith("/")
    ? process.env.XDG_DATA_HOME
    : homedir() + "/.local/share";
const HELPER = DATA_HOME + "/Kivro/bin/kivro-agent";

// Runs the hook script with one event; gives what it printed, or "" when Kivro isn't there.
function send(payload, wait) {
  try {
    const out = execFileSync("/usr/bin/perl", [HELPER, "opencode"], {
      input: JSON.stringify(payload),
      encoding: "utf8",
      timeout: wait ? 40000 : 2000,
      stdio: ["pipe", "pipe", "ignore"],
    });
    return out || "";
  } catch {
    return "";
  }
}

export const KivroPlugin = async ({ directory, worktree }) => {
  const cwd = [worktree, directory, process.cwd()].find((d) => d && d !== "/") || process.cwd();
  return {
    event: async ({ event }) => {
      const p = (event && event.properties) || {};
      if (event.type === "session.created") {
        send({ hook_event_name: "SessionStart", session_id: p.info && p.info.id, cwd }, false);
      } else if (event.type === "session.idle") {
        send({ hook_event_name: "Stop", session_id: p.sessionID, cwd }, false);
      } else if (event.type === "session.error") {
        send({ hook_event_name: "StopFailure", session_id: p.sessionID, cwd }, false);
      } else if (event.type === "session.deleted") {
        send({ hook_event_name: "SessionEnd", session_id: p.info && p.info.id, cwd }, false);
      }
    },
    "chat.message": async (input) => {
      send({ hook_event_name: "UserPromptSubmit", session_id: input.sessionID, cwd }, false);
    },
    "tool.execute.before": async (input, output) => {
      send(
        {
          hook_event_name: "PreToolUse",
          session_id: input.sessionID,
          tool_name: input.tool,
          tool_input: output && output.args,
          cwd,
        },
        false,
      );
    },
    "tool.execute.after": async (input) => {
      send({ hook_event_name: "PostToolUse", session_id: input.sessionID, cwd }, false);
    },
)JS";
    if (approvals) {
        text += R"JS(    // Best effort: this reaches the notch only where OpenCode really asks (its terminal
    // interface); its non-interactive run mode rejects without consulting plugins.
    "permission.ask": async (permission, output) => {
      const reply = send(
        {
          hook_event_name: "PermissionRequest",
          session_id: permission.sessionID,
          tool_name: permission.type || "a tool",
          tool_input: { description: permission.title, ...(permission.metadata || {}) },
          cwd,
        },
        true,
      );
      try {
        const behavior = JSON.parse(reply).hookSpecificOutput.decision.behavior;
        if (behavior === "allow") output.status = "allow";
        else if (behavior === "deny") output.status = "deny";
      } catch {
        // No answer from the notch: OpenCode decides as usual.
      }
    },
)JS";
    }
    text += "  };\n};\n";
    return text;
}

Status openCodeStatus(std::optional<std::string_view> text) {
    if (!text || text->find(marker) == std::string_view::npos)
        return {};
    return {true, text->find("permission.ask") != std::string_view::npos};
}

bool hasLegacyCodexNotify(std::string_view toml) {
    for (auto line : kivro::text::splitLines(toml)) {
        if (isLegacyNotifyLine(line))
            return true;
    }
    return false;
}

std::string removeLegacyCodexNotify(std::string_view toml) {
    std::string out;
    bool first = true;
    for (auto line : kivro::text::splitLines(toml)) {
        if (isLegacyNotifyLine(line))
            continue;
        if (!first)
            out += '\n';
        out += line;
        first = false;
    }
    return out;
}

} // namespace kivro::AgentHookConfig
