#include "KivroCore/MCP/MCPBridgeRequest.h"

#include "KivroCore/Mascot/JsonNumbers.h"
#include "KivroCore/Support/JsonDepth.h"
#include "KivroCore/Text/Unicode.h"

#include <algorithm>
#include <cmath>

namespace kivro {

using Json = nlohmann::json;

namespace {
// Any number, a fraction dropped; nothing beyond the 64-bit range.
std::optional<std::int64_t> truncatedInt64(const Json& value) {
    if (value.is_number_integer() && !value.is_number_unsigned())
        return value.get<std::int64_t>();
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        return u <= static_cast<std::uint64_t>(INT64_MAX)
                   ? std::optional<std::int64_t>(static_cast<std::int64_t>(u))
                   : std::nullopt;
    }
    if (value.is_number_float()) {
        const double d = std::trunc(value.get<double>());
        if (!std::isfinite(d) || d < -9223372036854775808.0 || d >= 9223372036854775808.0)
            return std::nullopt;
        return static_cast<std::int64_t>(d);
    }
    return std::nullopt;
}
} // namespace

MCPBridgeRequest MCPBridgeRequest::parse(std::string_view bytes) {
    MCPBridgeRequest request;
    if (jsonNestsDeeperThan(bytes))
        return request;
    const Json json = Json::parse(bytes, nullptr, false);
    if (json.is_discarded() || !json.is_object())
        return request;
    const auto tool = json.find("tool");
    if (tool == json.end() || !tool->is_string())
        return request;
    request.name = tool->get<std::string>();
    if (request.name == "get_clipboard") {
        request.tool = Tool::getClipboard;
        if (auto limit = json.find("limit"); limit != json.end())
            request.limit = jsonnumbers::exactInt64(*limit).value_or(kDefaultLimit);
    } else if (request.name == "add_reminder") {
        request.tool = Tool::addReminder;
        if (auto reminder = json.find("reminder"); reminder != json.end())
            request.reminder = *reminder;
    } else if (request.name == "mark_todo_done") {
        request.tool = Tool::markTodoDone;
        if (auto id = json.find("id"); id != json.end())
            request.id = truncatedInt64(*id).value_or(0);
    } else if (request.name == "memory_damaged") {
        request.tool = Tool::memoryDamaged;
    } else if (request.name == "memory_state") {
        request.tool = Tool::memoryState;
    } else {
        request.tool = Tool::unknown;
    }
    return request;
}

namespace MCPBridgeReply {

Json error(std::string_view text) {
    return Json{{"error", std::string(text)}};
}

Json unknownTool(std::string_view name) {
    return error("Kivro doesn't know " + std::string(name) + ".");
}

Json noTodo(std::int64_t id) {
    return error("There's no to-do #" + std::to_string(id) + ". list_todos shows the ids.");
}

Json clipboard(const ClipboardHistory& history, long long limit, bool enabled) {
    if (!enabled)
        return Json{{"off", true}};
    const auto n = static_cast<std::size_t>(std::clamp<long long>(limit, 1, MCPBridgeRequest::kMaxItems));
    Json items = Json::array();
    for (std::size_t i = 0; i < std::min(n, history.items.size()); ++i) {
        const ClipItem& item = history.items[i];
        Json object = Json::object();
        object["kind"] = toString(item.kind);
        object["text"] = item.kind == ClipItem::Kind::image
                             ? std::string()
                             : text::characterPrefix(item.text, MCPBridgeRequest::kMaxItemCharacters);
        object["date"] = dates::unixSeconds(item.date);
        object["pinned"] = item.pinned;
        if (item.sourceApp)
            object["app"] = *item.sourceApp;
        items.push_back(std::move(object));
    }
    return Json{{"items", std::move(items)}};
}

std::optional<Reminder> reminder(const std::optional<Json>& value) {
    if (!value)
        return std::nullopt;
    try {
        Reminder decoded = Reminder::fromJson(*value);
        decoded.id = Reminder::newID();
        decoded.done = false;
        return decoded;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::string serialise(const Json& reply) {
    try {
        return reply.dump(-1, ' ', false, Json::error_handler_t::replace);
    } catch (const std::exception&) {
        return std::string(kCannotAnswer);
    }
}

} // namespace MCPBridgeReply

} // namespace kivro
