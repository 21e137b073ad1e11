#include "Kivro/App/MCPPlug.h"

#include "Kivro/Agents/AgentHub.h"
#include "Kivro/Agents/AgentReply.h"
#include "Kivro/Chat/ReminderStore.h"
#include "Kivro/Clipboard/ClipboardModel.h"
#include "Kivro/MCP/MCPBridge.h"
#include "Kivro/Memory/TodoCenter.h"
#include "KivroCore/MCP/MCPBridgeRequest.h"

namespace kivro {

void plugMCP(AgentHub& hub) {
    // Each feature is reached when a tool first asks for it, not before.
    MCPBridge::Environment env;
    env.clipboardHistory = []() -> const ClipboardHistory& { return ClipboardModel::shared().history(); };
    env.clipboardEnabled = [] { return ClipboardModel::shared().enabled(); };
    env.addReminder = [](Reminder reminder) { ReminderStore::shared().add(std::move(reminder)); };
    env.todoStore = [] { return TodoCenter::shared().store(); };
    env.reloadTodos = [] { TodoCenter::shared().reload(); };
    hub.addLineKind("mcp",
                    [env = std::move(env)](std::string_view body, const std::shared_ptr<AgentReply>& reply) {
                        reply->send(MCPBridgeReply::serialise(MCPBridge::respond(body, env)));
                    });
}

} // namespace kivro
