#pragma once

#include "KivroCore/MCP/MCPBridgeError.h"

#include <nlohmann/json.hpp>

#include <string>

namespace kivro::MCPSocketBridge {

// Sends one bridge request to the running app over the agent socket ("mcp", a tab, the JSON, a
// newline) and returns the JSON object of its one reply line. Throws MCPBridgeError: notRunning
// when the app cannot be reached (no socket, nobody listening, a listener of another user, the
// request not sent whole), noAnswer when no JSON object comes back within `timeoutSeconds`.
nlohmann::json send(const nlohmann::json& request, const std::string& socketPath, int timeoutSeconds);

} // namespace kivro::MCPSocketBridge
