#include "Kivro/App/MCPPlug.h"

#include "Kivro/App/AppParts.h"

#include "Kivro/Agents/AgentHub.h"
#include "Kivro/Agents/AgentReply.h"
#include "Kivro/Chat/ReminderStore.h"
#include "Kivro/Clipboard/ClipboardModel.h"
#include "Kivro/MCP/MCPBridge.h"
#include "Kivro/Memory/MemoryModel.h"
#include "Kivro/Memory/TodoCenter.h"
#include "KivroCore/MCP/MCPBridgeRequest.h"

namespace kivro {

void plugMCP(AppParts& parts, AgentHub& hub) {
    // Each feature is reached when a tool first asks for it, not before.
    MCPBridge::Environment env;
    env.clipboardHistory = [&parts]() -> const ClipboardHistory& { return parts.clipboard().history(); };
    env.clipboardEnabled = [&parts] { return parts.clipboard().enabled(); };
    env.addReminder = [&parts](Reminder reminder) { return parts.reminders().add(std::move(reminder)); };
    env.todoStore = [&parts] { return parts.todos().store(); };
    env.reloadTodos = [&parts] { parts.todos().reload(); };
    env.checkMemory = [&parts] { parts.memory().checkStore(); };
    env.memoryWaitsForAccessibility = [&parts] { return parts.memory().waitsForAccessibility(); };
    hub.addLineKind("mcp",
                    [env = std::move(env)](std::string_view body, const std::shared_ptr<AgentReply>& reply) {
                        reply->send(MCPBridgeReply::serialise(MCPBridge::respond(body, env)));
                    });
}

} // namespace kivro
