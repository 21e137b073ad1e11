#include "KivroCore/Agents/AgentHookConfig.h"

#include "KivroCore/Agents/JSONSettingsFile.h"
#include "KivroCore/Agents/OrderedJSON.h"
#include "KivroCore/Text/AsciiText.h"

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

// Drops every group that holds one of our hooks, leaving all else in place. Gives the events
// whose lists only our groups had filled, so the caller can drop them if it adds nothing back.
std::vector<std::string> strip(OrderedJSON& hooks) {
    std::vector<std::string> emptied;
    OrderedJSON::Members* events = hooks.mutableMembers();
    if (!events)
        return emptied;
    for (auto& event : *events) {
        OrderedJSON::Elements* groups = event.value.mutableElements();
        if (!groups || groups->empty())
            continue;
        std::erase_if(*groups, [](const OrderedJSON& g) { return g.isObject() && isOurGroup(g); });
        if (groups->empty())
            emptied.push_back(event.key);
    }
    return emptied;
}

void appendGroup(OrderedJSON& hooks, std::string_view event, OrderedJSON hook) {
    const OrderedJSON* existing = hooks[event];
    OrderedJSON groups = existing && existing->isArray() ? *existing : OrderedJSON::array();
    groups.mutableElements()->push_back(
        OrderedJSON::object({{"hooks", OrderedJSON::array({std::move(hook)})}}));
    hooks.set(event, std::move(groups));
}

void dropIfEmpty(OrderedJSON& hooks, const std::vector<std::string>& events) {
    for (const auto& event : events) {
        const OrderedJSON* groups = hooks[event];
        if (groups && groups->elements() && groups->elements()->empty())
            hooks.set(event, std::nullopt);
    }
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

template <std::size_t N>
std::string install(std::optional<std::string_view> bytes, const std::array<std::string_view, N>& events,
                    const std::string& cmd, bool approvals, int approvalTimeout, bool async,
                    std::optional<int> timeout) {
    JSONSettingsFile file = readObject(bytes);
    const OrderedJSON* existing = file.root["hooks"];
    OrderedJSON hooks = existing && existing->isObject() ? *existing : OrderedJSON::object();
    auto emptied = strip(hooks);
    for (auto event : events)
        appendGroup(hooks, event, hookObject(cmd, timeout, async));
    if (approvals)
        appendGroup(hooks, approvalEvent, hookObject(cmd, approvalTimeout, false));
    dropIfEmpty(hooks, emptied);
    file.root.set("hooks", std::move(hooks));
    return file.bytes();
}

std::string uninstall(std::optional<std::string_view> bytes) {
    JSONSettingsFile file = readObject(bytes);
    const OrderedJSON* existing = file.root["hooks"];
    if (existing && existing->isObject()) {
        OrderedJSON hooks = *existing;
        bool hadEvents = !hooks.members()->empty();
        dropIfEmpty(hooks, strip(hooks));
        if (hadEvents && hooks.members()->empty())
            file.root.set("hooks", std::nullopt);
        else
            file.root.set("hooks", std::move(hooks));
    }
    return file.bytes();
}

template <std::size_t N>
Status status(std::optional<std::string_view> bytes, const std::array<std::string_view, N>& events) {
    try {
        JSONSettingsFile file = JSONSettingsFile::read(bytes);
        const OrderedJSON* hooks = file.root["hooks"];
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
                          int approvalTimeout) {
    return install(bytes, claudeEvents, claudeCommand(helper), approvals, approvalTimeout, true,
                   std::nullopt);
}

std::string installCodex(std::optional<std::string_view> bytes, std::string_view helper, bool approvals,
                         int approvalTimeout) {
    return install(bytes, codexEvents, codexCommand(helper), approvals, approvalTimeout, true, std::nullopt);
}

std::string installGrok(std::optional<std::string_view> bytes, std::string_view helper) {
    return install(bytes, grokEvents, grokCommand(helper), false, 0, false, 5);
}

std::string uninstallClaude(std::optional<std::string_view> bytes) {
    return uninstall(bytes);
}
std::string uninstallCodex(std::optional<std::string_view> bytes) {
    return uninstall(bytes);
}
std::string uninstallGrok(std::optional<std::string_view> bytes) {
    return uninstall(bytes);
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
