#include "Kivro/MCP/MCPBridge.h"

#include "KivroCore/MCP/MCPBridgeRequest.h"
#include "KivroCore/Memory/Store/MemoryStore.h"

#include <QLoggingCategory>

namespace kivro::MCPBridge {

Q_LOGGING_CATEGORY(lcBridge, "com.nelu.kivro.mcp")

namespace {

using Json = nlohmann::json;

Json markDone(std::int64_t id, const Environment& env) {
    // The to-do centre's view of the store: absent while Memory is off, even when still open.
    std::shared_ptr<MemoryStore> store = env.todoStore();
    if (!store)
        return MCPBridgeReply::error(MCPBridgeReply::kMemoryOff);
    // By id: an old to-do behind thousands of newer ones is still found, with one indexed read.
    std::optional<MemoryTodo> todo;
    try {
        todo = store->knowledge().todo(id);
    } catch (const std::exception& error) {
        qCWarning(lcBridge).noquote() << "to-do lookup failed:" << error.what();
    }
    if (!todo)
        return MCPBridgeReply::noTodo(id);
    if (!MemoryTodo::isOpen(todo->status))
        return Json{{"title", todo->title},
                    {"note", "It was already " + std::string(toString(todo->status)) + "."}};
    MemoryTodo done = *todo;
    done.status = MemoryTodo::Status::done;
    done.resolvedAt = dates::now();
    done.resolvedBy = "user";
    std::shared_ptr<MemoryStore> still = env.todoStore();
    if (!still)
        return MCPBridgeReply::error(MCPBridgeReply::kMemoryOff);
    try {
        still->knowledge().updateTodo(done);
    } catch (const StoreError& error) {
        qCWarning(lcBridge).noquote() << "to-do not saved:" << error.what();
        return MCPBridgeReply::error("Kivro couldn't mark that to-do done: " + error.saveFailure().reason() +
                                     ".");
    } catch (const std::exception& error) {
        qCWarning(lcBridge).noquote() << "to-do not saved:" << error.what();
        return MCPBridgeReply::error("Kivro couldn't mark that to-do done.");
    }
    // The notch and the Memory window show the change at once.
    env.reloadTodos();
    return Json{{"title", todo->title}};
}

} // namespace

Json respond(std::string_view request, const Environment& env) {
    const MCPBridgeRequest parsed = MCPBridgeRequest::parse(request);
    switch (parsed.tool) {
    case MCPBridgeRequest::Tool::malformed:
        return MCPBridgeReply::error(MCPBridgeReply::kMalformed);
    case MCPBridgeRequest::Tool::unknown:
        return MCPBridgeReply::unknownTool(parsed.name);
    case MCPBridgeRequest::Tool::getClipboard:
        return MCPBridgeReply::clipboard(env.clipboardHistory(), parsed.limit, env.clipboardEnabled());
    case MCPBridgeRequest::Tool::addReminder: {
        std::optional<Reminder> reminder = MCPBridgeReply::reminder(parsed.reminder);
        if (!reminder)
            return MCPBridgeReply::error(MCPBridgeReply::kBadReminder);
        if (auto failure = env.addReminder(std::move(*reminder)))
            return MCPBridgeReply::error("Kivro couldn't save the reminder: " + failure->reason() + ".");
        return Json{{"ok", true}};
    }
    case MCPBridgeRequest::Tool::markTodoDone:
        return markDone(parsed.id, env);
    case MCPBridgeRequest::Tool::memoryDamaged:
        if (env.checkMemory)
            env.checkMemory();
        return Json{{"ok", true}};
    case MCPBridgeRequest::Tool::memoryState:
        return Json{
            {"waitsForAccessibility", env.memoryWaitsForAccessibility && env.memoryWaitsForAccessibility()}};
    }
    return MCPBridgeReply::error(MCPBridgeReply::kMalformed);
}

} // namespace kivro::MCPBridge
