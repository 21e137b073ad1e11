#pragma once

#include "KivroCore/MCP/MCPTools.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kivro {

// The Model Context Protocol endpoint: JSON-RPC 2.0, one JSON text per line in, at most one reply
// line out. It keeps no state between lines and never writes anywhere itself.
class MCPServer final {
public:
    using Json = nlohmann::json;
    using ToolCallObserver = std::function<void(const std::string& tool)>;

    enum Code {
        parseError = -32700,
        invalidRequest = -32600,
        methodNotFound = -32601,
        invalidParams = -32602,
        unsupportedVersion = -32022,
    };

    static constexpr std::array<std::string_view, 4> legacyVersions = {"2025-11-25", "2025-06-18",
                                                                       "2025-03-26", "2024-11-05"};
    static constexpr std::array<std::string_view, 1> modernVersions = {"2026-07-28"};
    static constexpr std::array<std::string_view, 5> supportedVersions = {
        "2026-07-28", "2025-11-25", "2025-06-18", "2025-03-26", "2024-11-05"};
    // Deeper JSON than this is refused as a parse error, so no input can exhaust the stack.
    static constexpr int maxDepth = 64;
    // A message with more values than this is refused unparsed: each value costs an allocation
    // however short its text (a 7 MB line of empty objects took 456 MB), and each message of a
    // batch a reply. No MCP request comes near it.
    static constexpr std::size_t maxValues = 10'000;

    static const std::string instructions;

    // `onToolCall` hears the name of every known tool that ran, after it ran.
    MCPServer(std::string version, std::shared_ptr<MCPTools> tools, ToolCallObserver onToolCall = {});

    // One input line in; the reply line (without its newline) out, or nothing when none is due.
    std::optional<std::string> handle(std::string_view line);

    // The reply to a line longer than `maxBytes`, whose text was dropped unread: a parse error
    // that says why.
    static std::string lineTooLong(std::size_t maxBytes);

private:
    std::optional<Json> respond(const Json& message);
    static Json error(const Json& id, int code, const std::string& message,
                      std::optional<Json> data = std::nullopt);
    static std::optional<std::string> encode(const Json& reply);
    Json serverInfo() const;

    std::string m_version;
    std::shared_ptr<MCPTools> m_tools;
    ToolCallObserver m_onToolCall;
};

} // namespace kivro
