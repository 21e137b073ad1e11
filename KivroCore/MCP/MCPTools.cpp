#include "KivroCore/MCP/MCPTools.h"

#include "KivroCore/MCP/MCPFormat.h"
#include "KivroCore/Memory/Knowledge/TodoRules.h"
#include "KivroCore/Memory/Store/MemoryStore.h"
#include "KivroCore/Text/ControlChars.h"
#include "KivroCore/Text/Unicode.h"

#include <algorithm>

namespace kivro {

namespace {

using Json = nlohmann::json;
using Status = MemoryTodo::Status;

constexpr std::string_view dateProblem =
    "\" as a date. A date (2026-09-14), a date-time (2026-09-14T15:00 or with a UTC offset), \"today\" or "
    "\"yesterday\".";

bool isMemoryTool(std::string_view name) {
    return name == "search_memory" || name == "get_day" || name == "list_todos" || name == "who_is" ||
           name == "get_project" || name == "get_person" || name == "recent_activity";
}

std::int64_t clamped(std::optional<std::int64_t> value, std::int64_t fallback, std::int64_t low,
                     std::int64_t high) {
    return value ? std::clamp(*value, low, high) : fallback;
}

} // namespace

MCPTools::MCPTools(StoreOpener openStore, Bridge bridge, Clock now, Calendar calendar)
    : m_openStore(std::move(openStore)), m_bridge(std::move(bridge)), m_now(std::move(now)),
      m_calendar(std::move(calendar)) {
    if (!m_now)
        m_now = dates::now;
}

std::optional<MCPToolResult> MCPTools::call(std::string_view name, const Json& arguments) {
    const std::optional<Json> definition = MCPTools::definition(name);
    if (!definition)
        return std::nullopt;
    if (auto problem = validate(arguments, *definition))
        return MCPToolResult{*problem, true};
    try {
        MCPToolResult result = run(name, Args(arguments));
        // A store written before capture dropped control characters, or a clipboard, may still
        // hold terminal escapes; the AI app may print the result in a terminal.
        result.text = MCPFormat::cap(text::strippingControls(result.text), MCPFormat::maxChars);
        return result;
    } catch (const MCPBridgeError& error) {
        if (error.kind() == MCPBridgeError::Kind::noAnswer)
            return MCPToolResult{"Kivro didn't answer. Try again in a moment.", true};
        if (error.kind() == MCPBridgeError::Kind::unreachable)
            return MCPToolResult{
                "Kivro is running, but it can't take requests from AI apps right now: " + error.reason() +
                    ". It connects again on its own once it can; try again then.",
                true};
        return MCPToolResult{"Kivro isn't running, so it can't do that right now. Open Kivro and try again.",
                             true};
    } catch (const std::exception& error) {
        return MCPToolResult{std::string("Kivro couldn't read its memory: ") + error.what(), true};
    }
}

bool MCPTools::memoryWaitsForAccessibility() const {
    // Asked only when there is no store to read; an app that isn't running is waiting for nothing.
    try {
        const Json reply = m_bridge ? m_bridge(Json{{"tool", "memory_state"}}) : Json();
        const auto waits = reply.find("waitsForAccessibility");
        return reply.is_object() && waits != reply.end() && waits->is_boolean() && waits->get<bool>();
    } catch (const MCPBridgeError&) {
        return false;
    }
}

MCPToolResult MCPTools::run(std::string_view name, const Args& args) {
    if (name == "get_clipboard")
        return getClipboard(args);
    if (name == "add_reminder")
        return addReminder(args);
    if (name == "mark_todo_done")
        return markTodoDone(args);
    if (!isMemoryTool(name))
        return {"", true};
    std::shared_ptr<MemoryStore> store = m_openStore ? m_openStore() : nullptr;
    if (!store)
        return {std::string(memoryWaitsForAccessibility() ? MCPFormat::memoryWaitsForAccessibility
                                                          : MCPFormat::memoryOff),
                false};
    if (name == "search_memory")
        return searchMemory(*store, args);
    if (name == "get_day")
        return getDay(*store, args);
    if (name == "list_todos")
        return listTodos(*store, args);
    if (name == "who_is")
        return lookUp(*store, args.string("name").value_or(""), false);
    if (name == "get_project")
        return lookUp(*store, args.string("name").value_or(""), true);
    if (name == "get_person")
        return getPerson(*store, args);
    return recentActivity(*store, args);
}

MCPTools::DateArg MCPTools::readDate(const Args& args, std::string_view key, bool endOfDay) const {
    auto text = args.string(key);
    if (!text)
        return {};
    if (auto date = MCPFormat::parseDate(*text, endOfDay, m_now(), m_calendar))
        return {date, std::nullopt};
    return {std::nullopt, MCPToolResult{"Couldn't read \"" + *text + std::string(dateProblem), true}};
}

MCPToolResult MCPTools::searchMemory(MemoryStore& store, const Args& args) {
    std::string query = args.string("query").value_or("");
    DateArg since = readDate(args, "since", false);
    if (since.bad)
        return *since.bad;
    DateArg until = readDate(args, "until", true);
    if (until.bad)
        return *until.bad;
    auto limit = static_cast<int>(clamped(args.integer("limit"), 10, 1, 50));
    auto app = args.string("app");
    auto person = args.string("person");
    auto hits = store.recall().filteredSearch(query, app, person, since.value, until.value, limit);
    std::vector<std::string> parts;
    if (app)
        parts.push_back("in " + *app);
    if (person)
        parts.push_back("with " + *person);
    if (auto text = args.string("since"))
        parts.push_back("since " + *text);
    if (auto text = args.string("until"))
        parts.push_back("until " + *text);
    std::string filter;
    for (const std::string& part : parts)
        filter += (filter.empty() ? "" : ", ") + part;
    if (!filter.empty())
        filter = " (" + filter + ")";
    if (hits.empty())
        return {"Nothing in Kivro's memory matches \"" + query + "\"" + filter +
                    ". Try fewer or different words, or a wider date range.",
                false};
    std::string title = std::to_string(hits.size()) +
                        (hits.size() == 1 ? " match for \"" : " matches for \"") + query + "\"" + filter +
                        ":";
    return {MCPFormat::hits(hits, title, m_now(), m_calendar), false};
}

MCPToolResult MCPTools::getDay(MemoryStore& store, const Args& args) {
    std::string text = args.string("date").value_or("today");
    auto date = MCPFormat::parseDate(text, false, m_now(), m_calendar);
    if (!date)
        return {"Couldn't read \"" + text + std::string(dateProblem), true};
    TimePoint start = m_calendar.startOfDay(*date);
    TimePoint end = m_calendar.addingDays(start, 1).value_or(start + std::chrono::duration<double>(86400.0));
    std::string title = m_calendar.format(start, "EEEE d MMMM yyyy");
    std::string key = m_calendar.format(start, "yyyy-MM-dd");
    auto parts = store.knowledge().digestParts(key);
    if (!parts.empty())
        return {MCPFormat::digests(parts, title), false};
    auto visits = store.recall().activity(start, std::min(m_now(), end), 240, 400);
    if (visits.empty())
        return {"Kivro has nothing from " + title + ".", false};
    return {MCPFormat::day(visits, title, m_now(), m_calendar), false};
}

MCPToolResult MCPTools::listTodos(MemoryStore& store, const Args& args) {
    std::string status = args.string("status").value_or("open");
    std::vector<Status> statuses;
    if (status == "open")
        statuses = {Status::confirmed, Status::suggested, Status::snoozed};
    else if (status == "done")
        statuses = {Status::done, Status::autoDone};
    else if (status == "all")
        statuses.assign(MemoryTodo::allStatuses.begin(), MemoryTodo::allStatuses.end());
    else if (auto one = todoStatusFromString(status))
        statuses = {*one};
    std::vector<MemoryTodo> todos;
    if (status == "open") {
        // The earliest-due open to-dos, however many there are: ordered before the limit.
        todos = TodoRules::sorted(store.knowledge().todosByDue(statuses, 100), m_calendar);
    } else {
        todos = store.knowledge().todos(statuses, 100);
    }
    if (todos.empty())
        return {status == "open" ? std::string("No open to-dos.") : "No " + status + " to-dos.", false};
    return {MCPFormat::todos(todos, status, m_now(), m_calendar), false};
}

MCPToolResult MCPTools::lookUp(MemoryStore& store, const std::string& name, bool projectsOnly) {
    auto summary =
        store.knowledge().findEntity(name, projectsOnly ? std::optional(EntityType::project) : std::nullopt);
    if (summary)
        if (auto detail = store.knowledge().entityDetail(summary->id))
            return {MCPFormat::entity(*detail, m_now(), m_calendar), false};
    auto hits =
        store.recall().filteredSearch(name, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 5);
    if (!hits.empty())
        return {MCPFormat::hits(
                    hits, "Kivro has no card for \"" + name + "\" yet, but the name comes up here:", m_now(),
                    m_calendar),
                false};
    return {"Kivro doesn't know " + std::string(projectsOnly ? "project" : "anyone") + " called \"" + name +
                "\" yet.",
            false};
}

MCPToolResult MCPTools::getPerson(MemoryStore& store, const Args& args) {
    std::int64_t id = args.integer("id").value_or(0);
    if (auto detail = store.knowledge().entityDetail(id))
        return {MCPFormat::entity(*detail, m_now(), m_calendar), false};
    return {"Nothing in Kivro has the id " + std::to_string(id) + ".", true};
}

MCPToolResult MCPTools::recentActivity(MemoryStore& store, const Args& args) {
    auto hours = static_cast<int>(clamped(args.integer("hours"), 3, 1, 48));
    TimePoint from = m_now() - std::chrono::duration<double>(hours * 3600.0);
    auto visits = store.recall().activity(from, m_now(), 240, 400);
    if (visits.empty())
        return {"Kivro captured nothing in the last " + std::to_string(hours) + " h.", false};
    return {MCPFormat::timeline(visits, hours, m_now(), m_calendar), false};
}

} // namespace kivro
