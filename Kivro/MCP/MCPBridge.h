#pragma once

#include "KivroCore/Chat/Reminder.h"
#include "KivroCore/Clipboard/ClipboardHistory.h"
#include "KivroCore/Support/SaveFailure.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string_view>

namespace kivro {

class MemoryStore;

// The app's answerer of the MCP command's live tools ("get_clipboard", "add_reminder",
// "mark_todo_done"), of its word that it met damage in the memory database ("memory_damaged") and of
// its question why there is none to read ("memory_state"):
// one JSON reply per request, a failure told by an "error" sentence. GUI thread.
namespace MCPBridge {

// What the tools reach in the features that hold the data.
struct Environment {
    std::function<const ClipboardHistory&()> clipboardHistory;
    // The user keeps a clipboard history.
    std::function<bool()> clipboardEnabled;
    // Keeps the reminder; the failure when it could not be saved.
    std::function<std::optional<SaveFailure>(Reminder)> addReminder;
    // The to-dos' store; absent while Memory is off, even when still open.
    std::function<std::shared_ptr<MemoryStore>()> todoStore;
    // The to-do lists read the store again, so a change shows at once.
    std::function<void()> reloadTodos;
    // kivro-mcp met damage in the memory database: the app checks the file itself.
    std::function<void()> checkMemory;
    // Memory is on and waits for the desktop's accessibility to read the screen.
    std::function<bool()> memoryWaitsForAccessibility;
};

// The reply to `request` (the JSON after "mcp" and the tab).
nlohmann::json respond(std::string_view request, const Environment& environment);

} // namespace MCPBridge

} // namespace kivro
