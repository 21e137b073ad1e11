#pragma once

#include "KivroCore/Chat/Reminder.h"
#include "KivroCore/Clipboard/ClipboardHistory.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kivro {

// One request of the MCP command's live tools, as the app reads it from the agent socket; its word
// that it met damage in the memory database ("memory_damaged"), which the app checks itself; or its
// question why there is no memory database to read ("memory_state").
struct MCPBridgeRequest {
    enum class Tool {
        getClipboard,
        addReminder,
        markTodoDone,
        memoryDamaged,
        memoryState,
        unknown,
        malformed
    };

    static constexpr long long kDefaultLimit = 10;
    static constexpr long long kMaxItems = 50;
    static constexpr std::size_t kMaxItemCharacters = 2000;

    Tool tool = Tool::malformed;
    std::string name;                       // as sent, for an unknown tool
    long long limit = kDefaultLimit;        // get_clipboard
    std::optional<nlohmann::json> reminder; // add_reminder
    std::int64_t id = 0;                    // mark_todo_done

    // Never throws. A number beyond the 64-bit range counts as absent.
    static MCPBridgeRequest parse(std::string_view bytes);
};

namespace MCPBridgeReply {

inline constexpr std::string_view kMalformed = "Kivro didn't understand that request.";
inline constexpr std::string_view kBadReminder = "That reminder didn't make sense to Kivro.";
inline constexpr std::string_view kMemoryOff = "Kivro's Memory is off, so there are no to-dos.";
inline constexpr std::string_view kCannotAnswer = R"({"error":"Kivro couldn't answer."})";

nlohmann::json error(std::string_view text);
nlohmann::json unknownTool(std::string_view name);
nlohmann::json noTodo(std::int64_t id);
// {"off": true} when switched off, else the first `limit` items (clamped to 1...50) as sent.
nlohmann::json clipboard(const ClipboardHistory& history, long long limit, bool enabled);
// The reminder the request carries, with a new id and not done; nothing when it does not decode.
std::optional<Reminder> reminder(const std::optional<nlohmann::json>& value);
// Compact, one line; invalid UTF-8 replaced.
std::string serialise(const nlohmann::json& reply);

} // namespace MCPBridgeReply

} // namespace kivro
