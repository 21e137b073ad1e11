// The three tools the running app answers: they send one bridge request each and never open the
// memory store, so they work while Memory is off.
#include "KivroCore/Chat/ReminderParser.h"
#include "KivroCore/MCP/MCPFormat.h"
#include "KivroCore/MCP/MCPTools.h"
#include "KivroCore/Text/Unicode.h"

namespace kivro {

namespace {

using Json = nlohmann::json;

const Json* member(const Json& reply, const char* key) {
    if (!reply.is_object())
        return nullptr;
    auto it = reply.find(key);
    return it == reply.end() ? nullptr : &*it;
}

std::optional<std::string> errorText(const Json& reply) {
    if (const Json* error = member(reply, "error"); error && error->is_string())
        return error->get<std::string>();
    return std::nullopt;
}

} // namespace

Json MCPTools::send(const Json& request) {
    if (!m_bridge)
        throw MCPBridgeError(MCPBridgeError::Kind::notRunning);
    return m_bridge(request);
}

MCPToolResult MCPTools::getClipboard(const Args& args) {
    std::int64_t limit = args.integer("limit") ? std::clamp<std::int64_t>(*args.integer("limit"), 1, 50) : 10;
    Json reply = send({{"tool", "get_clipboard"}, {"limit", limit}});
    if (auto error = errorText(reply))
        return {*error, true};
    if (const Json* off = member(reply, "off"); off && off->is_boolean() && off->get<bool>())
        return {"Clipboard history is turned off in Kivro.", false};
    const Json* items = member(reply, "items");
    bool usable = items && items->is_array() && !items->empty() &&
                  std::ranges::all_of(*items, [](const Json& item) { return item.is_object(); });
    if (!usable)
        return {"The clipboard history is empty.", false};
    std::vector<Json> list(items->begin(), items->end());
    return {MCPFormat::clipboard(list, m_now(), m_calendar), false};
}

MCPToolResult MCPTools::addReminder(const Args& args) {
    std::string text = args.string("text").value_or("");
    std::optional<Reminder> reminder;
    if (auto at = args.string("at")) {
        auto due = MCPFormat::parseDate(*at, false, m_now(), m_calendar);
        if (!due)
            return {"Couldn't read \"" + *at + "\" as a time. Use a date-time like 2026-09-15T15:00.", true};
        if (text::characterCount(*at) == 10) {
            Calendar::Components day = m_calendar.components(*due);
            if (auto nine = m_calendar.date(day.year, day.month, day.day, 9))
                due = nine;
        }
        if (*due <= m_now() - std::chrono::duration<double>(60.0))
            return {"That time has already passed.", true};
        reminder = Reminder(Reminder::newID(), text, *due);
    } else {
        std::string phrase = text::lowercased(text).starts_with("remind") ? text : "remind me to " + text;
        auto parsed = ReminderParser::parse(phrase, m_now(), m_calendar);
        if (!parsed || parsed->kind == ReminderParser::Result::Kind::needsTime)
            return {"When should Kivro remind them? Pass \"at\" as a date-time like 2026-09-15T15:00, or put "
                    "the time in the text (\"call Yuki at 3pm\").",
                    true};
        reminder = parsed->reminder;
    }
    Json reply = send({{"tool", "add_reminder"}, {"reminder", reminder->toJson()}});
    if (auto error = errorText(reply))
        return {*error, true};
    std::string rule;
    if (reminder->repeats)
        rule = " (" + text::lowercased(reminder->repeats->label()) + ")";
    return {"Reminder set for " + MCPFormat::time(reminder->due, m_now(), m_calendar) + rule + ": " +
                reminder->text,
            false};
}

MCPToolResult MCPTools::markTodoDone(const Args& args) {
    std::int64_t id = args.integer("id").value_or(0);
    Json reply = send({{"tool", "mark_todo_done"}, {"id", id}});
    if (auto error = errorText(reply))
        return {*error, true};
    if (const Json* title = member(reply, "title"); title && title->is_string())
        return {"Marked done: " + title->get<std::string>(), false};
    return {"Marked done: to-do #" + std::to_string(id), false};
}

} // namespace kivro
