// The tool catalogue an AI app sees through "tools/list", and the argument checks.
#include "KivroCore/MCP/MCPTools.h"

#include "KivroCore/Text/Unicode.h"

#include <charconv>
#include <cmath>

namespace kivro {

namespace {

using Json = nlohmann::json;

const char* const dateHelp =
    "A date (2026-09-14), a date-time (2026-09-14T15:00 or with a UTC offset), \"today\" or \"yesterday\".";

Json stringArg(const std::string& description) {
    return {{"type", "string"}, {"description", description}};
}

Json integerArg(const std::string& description, std::int64_t minimum, std::int64_t maximum,
                std::optional<std::int64_t> fallback = std::nullopt) {
    Json arg = {
        {"type", "integer"}, {"description", description}, {"minimum", minimum}, {"maximum", maximum}};
    if (fallback)
        arg["default"] = *fallback;
    return arg;
}

Json tool(const char* name, const char* title, const char* description, Json properties,
          std::vector<std::string> required, bool readOnly) {
    Json schema = {
        {"type", "object"}, {"properties", std::move(properties)}, {"additionalProperties", false}};
    if (!required.empty())
        schema["required"] = required;
    Json annotations = {{"title", title}, {"readOnlyHint", readOnly}, {"openWorldHint", false}};
    if (!readOnly)
        annotations["destructiveHint"] = false;
    return {{"name", name},
            {"title", title},
            {"description", description},
            {"inputSchema", std::move(schema)},
            {"annotations", std::move(annotations)}};
}

std::string joined(const std::vector<std::string>& items) {
    std::string out;
    for (const std::string& item : items) {
        if (!out.empty())
            out += ", ";
        out += item;
    }
    return out;
}

using Maker = Json (*)(const char* name);

// The catalogue in its fixed order, each definition built when it is asked for: a call needs only its
// own tool's, and the MCP command, started afresh for each call, would otherwise build all ten.
const std::pair<const char*, Maker> catalogue[] = {
    {"search_memory",
     [](const char* name) {
         return tool(name, "Search memory",
                     "Search what the user saw or wrote on this computer: chats (WhatsApp, Slack, "
                     "Messages\u2026), mail, web pages "
                     "and documents Kivro captured. Returns matching snippets with their source (app "
                     "\u00B7 chat or site \u00B7 "
                     "time), best and newest first. Every word must appear, so use a few distinctive "
                     "words rather than a sentence.",
                     {{"query", stringArg("Words to look for, e.g. \"invoice march\".")},
                      {"app", stringArg("Only this app, e.g. \"WhatsApp\" or \"Slack\".")},
                      {"person", stringArg("Only messages from or chats with this person.")},
                      {"since", stringArg(std::string("Only after this. ") + dateHelp)},
                      {"until", stringArg(std::string("Only before this. ") + dateHelp)},
                      {"limit", integerArg("How many results (default 10).", 1, 50, 10)}},
                     {"query"}, true);
     }},
    {"get_day",
     [](const char* name) {
         return tool(
             name, "Get a day",
             "What the user did on one day: Kivro's summary of the day if it has one, otherwise the apps "
             "and windows they used and for how long.",
             {{"date", stringArg(dateHelp)}}, {"date"}, true);
     }},
    {"list_todos",
     [](const char* name) {
         return tool(
             name, "List to-dos",
             "To-dos Kivro noticed in the user's chats and pages, or that the user confirmed. Each has an id "
             "for "
             "mark_todo_done.",
             {{"status",
               {{"type", "string"},
                {"description",
                 "open (default): suggested, confirmed and snoozed. done: finished ones. all: everything."},
                {"enum", {"open", "done", "all", "suggested", "confirmed", "maybe", "snoozed", "dismissed"}},
                {"default", "open"}}}},
             {}, true);
     }},
    {"who_is",
     [](const char* name) {
         return tool(
             name, "Who is",
             "Look up someone Kivro knows by name: role, organisation, where they talk, related people "
             "and projects, and recent messages.",
             {{"name", stringArg("Their name or part of it, e.g. \"Odile\".")}}, {"name"}, true);
     }},
    {"get_person",
     [](const char* name) {
         return tool(name, "Get person",
                     "The full card for a person (or project or organisation) by the id that who_is or "
                     "get_project returned.",
                     {{"id", integerArg("The id.", 1, 2147483647)}}, {"id"}, true);
     }},
    {"get_project",
     [](const char* name) {
         return tool(
             name, "Get project",
             "Look up a project by name: the people involved, facts Kivro picked up, and recent mentions.",
             {{"name", stringArg("The project's name.")}}, {"name"}, true);
     }},
    {"recent_activity",
     [](const char* name) {
         return tool(name, "Recent activity",
                     "Timeline of the windows the user had open in the last few hours, newest first, with a "
                     "short excerpt of each.",
                     {{"hours", integerArg("How far back (default 3).", 1, 48, 3)}}, {}, true);
     }},
    {"get_clipboard",
     [](const char* name) {
         return tool(
             name, "Get clipboard",
             "The user's recent clipboard history from Kivro, newest first: text, links and files (images "
             "as a placeholder).",
             {{"limit", integerArg("How many items (default 10).", 1, 50, 10)}}, {}, true);
     }},
    {"add_reminder",
     [](const char* name) {
         return tool(
             name, "Add reminder",
             "Set a reminder in Kivro on this computer; Tuk nudges the user at that time. Only when the user "
             "asks.",
             {{"text",
               stringArg("What to remind them about. May include the time, e.g. \"call Yuki at 3pm\".")},
              {"at",
               stringArg("When, as a date-time like 2026-09-15T15:00. Leave out if the text says when.")}},
             {"text"}, false);
     }},
    {"mark_todo_done",
     [](const char* name) {
         return tool(
             name, "Mark to-do done",
             "Tick off one of Kivro's to-dos by its id from list_todos. Only when the user asks or says "
             "it's done.",
             {{"id", integerArg("The to-do's id.", 1, 2147483647)}}, {"id"}, false);
     }},
};

} // namespace

Json MCPTools::definitions() {
    Json list = Json::array();
    for (const auto& [name, make] : catalogue)
        list.push_back(make(name));
    return list;
}

std::optional<Json> MCPTools::definition(std::string_view name) {
    for (const auto& [known, make] : catalogue)
        if (name == known)
            return make(known);
    return std::nullopt;
}

std::optional<std::string> MCPTools::validate(const Json& arguments, const Json& definition) {
    Json schema = definition.contains("inputSchema") && definition["inputSchema"].is_object()
                      ? definition["inputSchema"]
                      : Json::object();
    Json properties = Json::object();
    if (auto it = schema.find("properties"); it != schema.end() && it->is_object()) {
        bool allObjects = true;
        for (const auto& [key, value] : it->items())
            allObjects = allObjects && value.is_object();
        if (allObjects)
            properties = *it;
    }
    if (arguments.is_object()) {
        // Objects keep their members sorted by name, so this walks the arguments in ascending order.
        for (const auto& [key, value] : arguments.items()) {
            auto property = properties.find(key);
            if (property == properties.end()) {
                std::vector<std::string> names;
                for (const auto& [name, unused] : properties.items())
                    names.push_back(name);
                return "Unknown argument \"" + key + "\". This tool takes: " + joined(names) + ".";
            }
            auto type = property->find("type");
            if (type == property->end() || !type->is_string())
                continue;
            if (*type == "string") {
                if (!value.is_string())
                    return "\"" + key + "\" must be a string.";
                if (auto options = property->find("enum");
                    options != property->end() && options->is_array()) {
                    std::vector<std::string> allowed;
                    bool allText = true;
                    for (const Json& option : *options) {
                        allText = allText && option.is_string();
                        if (option.is_string())
                            allowed.push_back(option.get<std::string>());
                    }
                    if (allText && std::ranges::find(allowed, value.get<std::string>()) == allowed.end())
                        return "\"" + key + "\" must be one of: " + joined(allowed) + ".";
                }
            } else if (*type == "integer") {
                if (!Args::integer(&value))
                    return "\"" + key + "\" must be a whole number.";
            }
        }
    }
    if (auto required = schema.find("required"); required != schema.end() && required->is_array()) {
        for (const Json& name : *required) {
            if (!name.is_string())
                continue;
            const std::string& key = name.get_ref<const std::string&>();
            auto value = arguments.is_object() ? arguments.find(key) : arguments.end();
            if (!arguments.is_object() || value == arguments.end() ||
                (value->is_string() && text::isBlank(value->get_ref<const std::string&>())))
                return "Missing \"" + key + "\".";
        }
    }
    return std::nullopt;
}

std::optional<std::string> MCPTools::Args::string(std::string_view key) const {
    if (!m_arguments.is_object())
        return std::nullopt;
    auto it = m_arguments.find(std::string(key));
    if (it == m_arguments.end() || !it->is_string())
        return std::nullopt;
    std::string value = text::trimmed(it->get_ref<const std::string&>());
    if (value.empty())
        return std::nullopt;
    return value;
}

std::optional<std::int64_t> MCPTools::Args::integer(std::string_view key) const {
    if (!m_arguments.is_object())
        return std::nullopt;
    auto it = m_arguments.find(std::string(key));
    return integer(it == m_arguments.end() ? nullptr : &*it);
}

std::optional<std::int64_t> MCPTools::Args::integer(const Json* value) {
    if (!value)
        return std::nullopt;
    if (value->is_number_integer()) {
        // Unsigned values above the signed range are no whole numbers we accept either.
        if (value->is_number_unsigned() && value->get<std::uint64_t>() >= 1'000'000'000'000'000ull)
            return std::nullopt;
        std::int64_t n = value->get<std::int64_t>();
        if (n <= -1'000'000'000'000'000 || n >= 1'000'000'000'000'000)
            return std::nullopt;
        return n;
    }
    if (value->is_number_float()) {
        double d = value->get<double>();
        if (std::isnan(d) || d != std::round(d) || std::fabs(d) >= 1e15)
            return std::nullopt;
        return static_cast<std::int64_t>(d);
    }
    if (value->is_string()) {
        std::string_view text = value->get_ref<const std::string&>();
        while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
            text.remove_prefix(1);
        while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
            text.remove_suffix(1);
        bool plus = !text.empty() && text.front() == '+';
        if (plus)
            text.remove_prefix(1); // from_chars reads a minus sign but not a plus sign
        bool minus = !plus && !text.empty() && text.front() == '-';
        std::string_view digits = minus ? text.substr(1) : text;
        if (digits.empty() || !std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
        std::int64_t n = 0;
        auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
        if (ec != std::errc() || ptr != text.data() + text.size())
            return std::nullopt;
        return n;
    }
    return std::nullopt;
}

} // namespace kivro
