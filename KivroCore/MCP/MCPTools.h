#pragma once

#include "KivroCore/MCP/MCPBridgeError.h"
#include "KivroCore/MCP/MCPToolResult.h"
#include "KivroCore/Support/Calendar.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kivro {

class MemoryStore;

// The ten MCP tools: their catalogue, the check of a call's arguments, and running them. Seven read
// the memory database; "get_clipboard", "add_reminder" and "mark_todo_done" ask the running app
// through the bridge. Every failure inside a tool becomes a result text, never an exception.
class MCPTools final {
public:
    using Json = nlohmann::json;
    // Gives the store each time a memory tool runs; nothing while there is no memory database.
    using StoreOpener = std::function<std::shared_ptr<MemoryStore>()>;
    // Sends one bridge request to the app and returns its reply; throws MCPBridgeError.
    using Bridge = std::function<Json(const Json& request)>;
    using Clock = std::function<TimePoint()>;

    // A read-only view of one call's arguments.
    class Args final {
    public:
        explicit Args(const Json& arguments) : m_arguments(arguments) {}
        // The member's text trimmed of white space; nothing when missing, not text, or blank.
        std::optional<std::string> string(std::string_view key) const;
        std::optional<std::int64_t> integer(std::string_view key) const;
        // A whole number below 10^15 in magnitude, or decimal text (spaces and tabs around it).
        static std::optional<std::int64_t> integer(const Json* value);

    private:
        const Json& m_arguments;
    };

    MCPTools(StoreOpener openStore, Bridge bridge, Clock now, Calendar calendar);

    // The ten tool definitions, in their fixed order.
    static Json definitions();
    // The definition of the tool of that name; nothing when there is none.
    static std::optional<Json> definition(std::string_view name);
    // The first problem with the arguments, worded for the assistant; nothing when they pass.
    static std::optional<std::string> validate(const Json& arguments, const Json& definition);

    // Nothing when no tool has that name.
    std::optional<MCPToolResult> call(std::string_view name, const Json& arguments);

private:
    struct DateArg {
        std::optional<TimePoint> value;
        std::optional<MCPToolResult> bad;
    };

    MCPToolResult run(std::string_view name, const Args& args);
    bool memoryWaitsForAccessibility() const;
    DateArg readDate(const Args& args, std::string_view key, bool endOfDay) const;
    MCPToolResult searchMemory(MemoryStore& store, const Args& args);
    MCPToolResult getDay(MemoryStore& store, const Args& args);
    MCPToolResult listTodos(MemoryStore& store, const Args& args);
    MCPToolResult lookUp(MemoryStore& store, const std::string& name, bool projectsOnly);
    MCPToolResult getPerson(MemoryStore& store, const Args& args);
    MCPToolResult recentActivity(MemoryStore& store, const Args& args);
    MCPToolResult getClipboard(const Args& args);
    MCPToolResult addReminder(const Args& args);
    MCPToolResult markTodoDone(const Args& args);
    Json send(const Json& request);

    StoreOpener m_openStore;
    Bridge m_bridge;
    Clock m_now;
    Calendar m_calendar;
};

} // namespace kivro
