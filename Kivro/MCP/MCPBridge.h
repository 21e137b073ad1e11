#pragma once

#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <string_view>

namespace kivro {

class AgentReply;

// The app's answerer of the MCP command's live tools ("get_clipboard", "add_reminder",
// "mark_todo_done"): one JSON reply per request, a failure told by an "error" sentence. GUI thread.
namespace MCPBridge {

// Answers `request` (the JSON after "mcp" and the tab) on `reply`, once.
void handle(std::string_view request, const std::shared_ptr<AgentReply>& reply);
nlohmann::json respond(std::string_view request);

} // namespace MCPBridge

} // namespace kivro
