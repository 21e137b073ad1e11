// kivro-mcp: serves the user's memory to an AI app over the Model Context Protocol, one JSON-RPC
// message per line on standard input and output. Besides --help and --version, arguments are
// ignored (the launcher script passes on whatever the AI app gives it); an unknown option is an error.
#include "Paths.h"
#include "StoreBox.h"

#include "KivroCore/MCP/MCPRequestLog.h"
#include "KivroCore/MCP/MCPServer.h"
#include "KivroCore/MCP/MCPSocketBridge.h"
#include "KivroCore/MCP/MCPTools.h"
#include "KivroCore/Support/Paths.h"
#include "KivroCore/Support/Version.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

// A line longer than this is read to its end and answered as a parse error, so no input can make
// the command hold more than this much of it. No MCP request comes near it; a 62 MB line used to
// take 1.6 GB and half a minute to parse.
constexpr std::size_t maxLine = 8 * 1024 * 1024;

// Reads standard input a line at a time, unbuffered by stdio, so replies never wait on it.
class LineReader final {
public:
    // False at the end of input. `tooLong` tells that the line was cut and its text dropped.
    bool next(std::string& line, bool& tooLong) {
        line.clear();
        tooLong = false;
        while (true) {
            std::size_t newline = m_buffer.find('\n', m_scanned);
            if (newline != std::string::npos) {
                take(line, newline, tooLong);
                m_buffer.erase(0, newline + 1);
                m_scanned = 0;
                return true;
            }
            m_scanned = m_buffer.size();
            if (m_buffer.size() > maxLine) {
                m_dropping = true;
                m_buffer.clear();
                m_scanned = 0;
            }
            char chunk[65536];
            ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                if (m_buffer.empty() && !m_dropping)
                    return false;
                take(line, m_buffer.size(), tooLong);
                m_buffer.clear();
                return true;
            }
            m_buffer.append(chunk, static_cast<std::size_t>(n));
        }
    }

private:
    void take(std::string& line, std::size_t end, bool& tooLong) {
        tooLong = m_dropping;
        m_dropping = false;
        if (tooLong)
            return;
        line.assign(m_buffer, 0, end);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
    }

    std::string m_buffer;
    std::size_t m_scanned = 0;
    bool m_dropping = false;
};

bool writeLine(const std::string& text) {
    std::string line = text + "\n";
    std::string_view rest(line);
    while (!rest.empty()) {
        ssize_t n = ::write(STDOUT_FILENO, rest.data(), rest.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        rest.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

constexpr const char* usage =
    "Usage: kivro-mcp [options]\n"
    "Serves your Kivro memory to an AI app over the Model Context Protocol: one JSON-RPC message per\n"
    "line on standard input, one reply per line on standard output. AI apps start it themselves;\n"
    "connect one in Kivro's Settings under \"Memory for AI apps\".\n"
    "\n"
    "Options:\n"
    "  -h, --help     Show this help and exit.\n"
    "  -v, --version  Show the version and exit.\n";

// Handles the options; a status to end with, or nothing to serve.
std::optional<int> handleArguments(int argc, char** argv, const std::string& version) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--")
            break;
        if (argument == "-h" || argument == "--help") {
            std::fputs(usage, stdout);
            return 0;
        }
        if (argument == "-v" || argument == "--version") {
            std::printf("kivro-mcp %s\n", version.c_str());
            return 0;
        }
        if (argument.size() > 1 && argument.front() == '-') {
            std::fprintf(stderr, "kivro-mcp: unknown option '%s'\n%s", argv[i], usage);
            return 2;
        }
    }
    return std::nullopt;
}

} // namespace

int main(int argc, char** argv) {
    using namespace kivro;
    const std::string version = kVersion[0] ? kVersion : "dev";
    if (std::optional<int> status = handleArguments(argc, argv, version))
        return *status;
    // Started by hand in a terminal, the silent wait for JSON would look like a hang.
    if (::isatty(STDIN_FILENO)) {
        // The launcher the app installs keeps working when the app moves; until it exists, this
        // program's own path does.
        std::error_code error;
        std::filesystem::path command = paths::productFolder() / "bin" / "kivro-mcp";
        if (!std::filesystem::exists(command, error))
            command = std::filesystem::read_symlink("/proc/self/exe", error);
        std::fprintf(stderr,
                     "kivro-mcp: this is an MCP server, waiting for a client on standard input (Ctrl-D ends "
                     "it); to connect an AI app, use Kivro's Settings, \"Memory for AI apps\", or add %s "
                     "to its MCP servers\n",
                     command.c_str());
    }
    std::signal(SIGPIPE, SIG_IGN); // a closed pipe then fails the write instead of ending the process

    const mcp::Paths paths = mcp::Paths::resolve();
    // Only the app writes the file, so only the app sets a damaged one aside; it checks for itself.
    mcp::StoreBox box(paths.memory, [&paths] {
        try {
            MCPSocketBridge::send({{"tool", "memory_damaged"}}, paths.socket, 2);
        } catch (const MCPBridgeError&) {
            // Not running: it checks the file when it opens it.
        }
    });
    auto tools = std::make_shared<MCPTools>(
        [&box] { return box.open(); },
        [&paths](const nlohmann::json& request) { return MCPSocketBridge::send(request, paths.socket, 10); },
        dates::now, Calendar::current());
    MCPServer server(version, tools, [&paths](const std::string& tool) {
        MCPRequestLog::append(tool, dates::now(), paths.requestLog);
    });

    LineReader reader;
    std::string line;
    bool tooLong = false;
    while (reader.next(line, tooLong)) {
        std::optional<std::string> reply = tooLong ? MCPServer::lineTooLong(maxLine) : server.handle(line);
        if (reply && !writeLine(*reply))
            break;
    }
    // Every reply is written and the store was only read: the kernel takes back the mapped store
    // and the rest at once, sooner than closing them piece by piece.
    std::_Exit(0);
}
