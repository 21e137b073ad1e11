#pragma once

#include "KivroCore/MCP/MCPBridgeError.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace kivro::MCPSocketBridge {

// Sends one bridge request to the running app over the agent socket ("mcp", a tab, the JSON, a
// newline) and returns the JSON object of its one reply line. Throws MCPBridgeError: notRunning
// when the app cannot be reached (no socket, nobody listening, a listener of another user, the
// request not sent whole), unreachable when nobody listens but a Kivro holds the socket's folder
// (the app runs without its socket), noAnswer when no JSON object comes back within
// `timeoutSeconds`.
nlohmann::json send(const nlohmann::json& request, const std::string& socketPath, int timeoutSeconds);

// Why the app, which holds the folder of `socketPath`, has no socket there (a read-only or full
// disk, ...); nothing when no process holds that folder.
std::optional<std::string> whyUnreachable(const std::string& socketPath);

} // namespace kivro::MCPSocketBridge
