#include "KivroCore/MCP/MCPServer.h"

#include "KivroCore/Support/JsonDepth.h"
#include "KivroCore/Text/Unicode.h"

#include <unicode/uchar.h>

#include <algorithm>

namespace kivro {

namespace {

using Json = nlohmann::json;

template <std::size_t N> bool listed(const std::array<std::string_view, N>& list, std::string_view value) {
    return std::ranges::find(list, value) != list.end();
}

template <std::size_t N> Json asJson(const std::array<std::string_view, N>& list) {
    Json out = Json::array();
    for (std::string_view item : list)
        out.push_back(std::string(item));
    return out;
}

Json capabilities() {
    return {{"tools", {{"listChanged", false}}}};
}

// White space and line breaks cut from both ends, byte for byte: bytes that are no UTF-8 stay as
// they are, so the parser still refuses them.
std::string_view trimmedLine(std::string_view text) {
    return kivro::text::trimmedWhere(text, [](UChar32 c) { return u_isUWhiteSpace(c) != 0; });
}

} // namespace

const std::string MCPServer::instructions =
    "Kivro is the user's private memory on their computer: what they read and wrote on screen (chats, mail, "
    "web "
    "pages, documents), the to-dos Kivro noticed, and the people and projects in them. Use search_memory to "
    "find "
    "something they saw or said, get_day and recent_activity for what they did, who_is, get_person and "
    "get_project "
    "for people and projects, and list_todos for open tasks. Results cite their source as \"App \u00B7 chat "
    "or site "
    "\u00B7 time\", in the user's local time. Only add reminders or mark to-dos done when the user asks.";

MCPServer::MCPServer(std::string version, std::shared_ptr<MCPTools> tools, ToolCallObserver onToolCall)
    : m_version(std::move(version)), m_tools(std::move(tools)), m_onToolCall(std::move(onToolCall)) {}

Json MCPServer::serverInfo() const {
    return {{"name", "kivro"}, {"title", "Kivro"}, {"version", m_version}};
}

Json MCPServer::error(const Json& id, int code, const std::string& message, std::optional<Json> data) {
    Json body = {{"code", code}, {"message", message}};
    if (data)
        body["data"] = std::move(*data);
    return {{"jsonrpc", "2.0"}, {"id", id}, {"error", std::move(body)}};
}

std::optional<std::string> MCPServer::encode(const Json& reply) {
    try {
        // Members come out sorted by key; slashes stay plain; broken UTF-8 in stored text is repaired.
        return reply.dump(-1, ' ', false, Json::error_handler_t::replace);
    } catch (const Json::exception&) {
        return std::nullopt;
    }
}

std::string MCPServer::lineTooLong(std::size_t maxBytes) {
    std::string limit = maxBytes % (1024 * 1024) == 0 ? std::to_string(maxBytes / (1024 * 1024)) + " MiB"
                                                      : std::to_string(maxBytes) + " bytes";
    return encode(error(nullptr, parseError, "Parse error: a message line may be at most " + limit + "."))
        .value_or(std::string());
}

std::optional<std::string> MCPServer::handle(std::string_view line) {
    std::string_view text = trimmedLine(line);
    if (text.empty())
        return std::nullopt;
    const JsonExtent extent = jsonExtent(text, static_cast<std::size_t>(maxDepth), maxValues);
    if (extent.depth > static_cast<std::size_t>(maxDepth))
        return encode(
            error(nullptr, parseError,
                  "Parse error: a message may nest at most " + std::to_string(maxDepth) + " levels."));
    if (extent.values > maxValues)
        return encode(
            error(nullptr, parseError,
                  "Parse error: a message may hold at most " + std::to_string(maxValues) + " values."));
    Json message = Json::parse(text, nullptr, false);
    if (message.is_discarded() || !(message.is_object() || message.is_array()))
        return encode(error(nullptr, parseError, "Parse error"));
    if (message.is_array()) {
        if (message.empty())
            return encode(error(nullptr, invalidRequest, "Empty batch"));
        Json replies = Json::array();
        for (const Json& element : message)
            if (auto reply = respond(element))
                replies.push_back(std::move(*reply));
        if (replies.empty())
            return std::nullopt;
        return encode(replies);
    }
    if (auto reply = respond(message))
        return encode(*reply);
    return std::nullopt;
}

namespace {
// JSON-RPC ids are text, numbers or null; any other is not echoed back.
bool validID(const Json& id) {
    return id.is_string() || id.is_number() || id.is_null();
}
} // namespace

std::optional<Json> MCPServer::respond(const Json& message) {
    if (!message.is_object())
        return error(nullptr, invalidRequest, "Invalid request");
    auto method = message.find("method");
    if (method == message.end() || !method->is_string()) {
        if (message.contains("result") || message.contains("error"))
            return std::nullopt;
        Json id = message.value("id", Json(nullptr));
        return error(validID(id) ? id : Json(nullptr), invalidRequest, "Invalid request");
    }
    auto idIt = message.find("id");
    if (idIt == message.end())
        return std::nullopt; // a notification
    const Json& id = *idIt;
    if (!validID(id))
        return error(nullptr, invalidRequest, "Invalid request");
    auto jsonrpc = message.find("jsonrpc");
    if (jsonrpc == message.end() || !jsonrpc->is_string() || *jsonrpc != "2.0")
        return error(id, invalidRequest, "jsonrpc must be \"2.0\"");
    const std::string& name = method->get_ref<const std::string&>();
    Json params = Json::object();
    if (auto p = message.find("params"); p != message.end() && p->is_object())
        params = *p;

    bool modern = false;
    if (auto meta = params.find("_meta"); meta != params.end() && meta->is_object()) {
        auto version = meta->find("io.modelcontextprotocol/protocolVersion");
        if (version != meta->end() && version->is_string()) {
            const std::string& v = version->get_ref<const std::string&>();
            if (name != "initialize" && !listed(supportedVersions, v))
                return error(id, unsupportedVersion, "Unsupported protocol version",
                             Json{{"supported", asJson(supportedVersions)}, {"requested", v}});
            modern = listed(modernVersions, v);
        }
    }

    Json result;
    if (name == "initialize") {
        std::string version = "2025-11-25";
        if (auto requested = params.find("protocolVersion");
            requested != params.end() && requested->is_string() &&
            listed(legacyVersions, requested->get<std::string>()))
            version = requested->get<std::string>();
        result = {{"protocolVersion", version},
                  {"capabilities", capabilities()},
                  {"serverInfo", serverInfo()},
                  {"instructions", instructions}};
    } else if (name == "server/discover") {
        result = {{"supportedVersions", asJson(supportedVersions)},
                  {"capabilities", capabilities()},
                  {"instructions", instructions},
                  {"ttlMs", 3600000},
                  {"cacheScope", "private"}};
    } else if (name == "ping") {
        result = Json::object();
    } else if (name == "tools/list") {
        result = {{"tools", MCPTools::definitions()}};
        if (modern) {
            result["ttlMs"] = 3600000;
            result["cacheScope"] = "private";
        }
    } else if (name == "tools/call") {
        auto toolName = params.find("name");
        if (toolName == params.end() || !toolName->is_string())
            return error(id, invalidParams, "Missing tool name");
        Json arguments = Json::object();
        if (auto args = params.find("arguments"); args != params.end()) {
            if (!args->is_object())
                return error(id, invalidParams, "arguments must be an object");
            arguments = *args;
        }
        const std::string& tool = toolName->get_ref<const std::string&>();
        std::optional<MCPToolResult> outcome = m_tools ? m_tools->call(tool, arguments) : std::nullopt;
        if (!outcome)
            return error(id, invalidParams, "Unknown tool: " + tool);
        if (m_onToolCall)
            m_onToolCall(tool);
        result = {{"content", Json::array({{{"type", "text"}, {"text", outcome->text}}})},
                  {"isError", outcome->isError}};
    } else {
        return error(id, methodNotFound, "Method not found: " + name);
    }
    if (modern || name == "server/discover") {
        result["resultType"] = "complete";
        result["_meta"] = {{"io.modelcontextprotocol/serverInfo", serverInfo()}};
    }
    return Json{{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}};
}

} // namespace kivro
