#pragma once

#include "KivroCore/Agents/MCPClient.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// Gives installed AI apps a "kivro" MCP entry that runs our launcher script, through each app's
// own command-line tool where it has one, else by editing its settings file. Every call blocks:
// callers run them off the main thread, except installShim().
namespace kivro::MCPLink {

struct Status {
    enum class Kind { connected, notConnected, manual, failed };
    Kind kind = Kind::notConnected;
    std::string text;

    static Status connected() { return {Kind::connected, {}}; }
    static Status notConnected() { return {Kind::notConnected, {}}; }
    static Status manual(std::string text) { return {Kind::manual, std::move(text)}; }
    static Status failed(std::string text) { return {Kind::failed, std::move(text)}; }
    bool operator==(const Status&) const = default;
};

struct RunResult {
    bool ok = false;
    std::string output;
};

// The product folder, the launcher inside it and the MCP request log.
std::filesystem::path supportDirectory();
std::filesystem::path shimURL();
std::filesystem::path requestLogURL();

// Writes the launcher when its text differs and makes it executable. Throws on failure.
void installShim();

std::vector<MCPClient> installedClients();
std::filesystem::path configURL(const MCPClient& client);
// Our entry's command in the client's settings; nothing when there is none.
std::optional<std::string> currentCommand(const MCPClient& client);

Status connect(const MCPClient& client);
Status disconnect(const MCPClient& client);
Status editFile(const MCPClient& client, bool install);

std::optional<std::string> cliPath(const MCPClient& client);
std::string loginPATH();
// Forgets the cached login PATH; for tests, which change $SHELL and PATH.
void resetLoginPATH();

// Runs `path` with `arguments` through `ChildProcess` (never through a shell, in its own session,
// standard input from /dev/null), output and errors together, at most `maxOutput` bytes kept, with
// `pathValue` (else the login PATH) as its PATH. At the deadline the whole process group is sent
// TERM, then KILL a second later, and the run is not ok.
RunResult run(const std::string& path, const std::vector<std::string>& arguments,
              const std::optional<std::string>& pathValue, std::chrono::milliseconds timeout);

inline constexpr std::size_t maxOutput = 1024 * 1024;
// Settings files larger than this are not read.
inline constexpr std::size_t maxSettingsSize = 16 * 1024 * 1024;

} // namespace kivro::MCPLink
