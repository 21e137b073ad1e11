#include "KivroCore/Memory/Knowledge/TodoExtraction.h"

#include "KivroCore/Memory/Capture/CaptureRules.h"
#include "KivroCore/Memory/Knowledge/ExtractionFilter.h"
#include "KivroCore/Text/Unicode.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace kivro::TodoExtraction {

namespace {

using Json = nlohmann::json;

// The value when it is an array made only of objects, else an empty array.
Json objectArray(const Json& reply, const char* key) {
    auto it = reply.find(key);
    if (it == reply.end() || !it->is_array())
        return Json::array();
    for (const Json& item : *it)
        if (!item.is_object())
            return Json::array();
    return *it;
}

std::string stringOr(const Json& object, const char* key, std::string fallback) {
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : fallback;
}

std::vector<std::string> stringArray(const Json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_array())
        return {};
    std::vector<std::string> out;
    for (const Json& item : *it) {
        if (!item.is_string())
            return {};
        out.push_back(item.get<std::string>());
    }
    return out;
}

bool digits(std::string_view text, std::size_t from, std::size_t count, int& value) {
    value = 0;
    for (std::size_t i = from; i < from + count; ++i) {
        if (i >= text.size() || text[i] < '0' || text[i] > '9')
            return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

std::optional<TimePoint> calendarDate(std::string_view text) {
    int year = 0, month = 0, day = 0;
    if (text.size() != 10 || text[4] != '-' || text[7] != '-' || !digits(text, 0, 4, year) ||
        !digits(text, 5, 2, month) || !digits(text, 8, 2, day))
        return std::nullopt;
    std::chrono::year_month_day ymd{std::chrono::year(year), std::chrono::month(unsigned(month)),
                                    std::chrono::day(unsigned(day))};
    if (!ymd.ok())
        return std::nullopt;
    return TimePoint(std::chrono::sys_days(ymd).time_since_epoch());
}

} // namespace

std::vector<MemoryHit> selectBatch(std::span<const MemoryHit> fetched) {
    std::vector<MemoryHit> selection;
    std::size_t size = 0;
    for (auto it = fetched.rbegin(); it != fetched.rend(); ++it) {
        if (!ExtractionFilter::isCandidate(CaptureRules::kind(it->appBundle), it->domain, it->snippet))
            continue;
        size += std::min(text::characterCount(it->snippet), kTextLimit);
        if (size > kCharacterBudget || selection.size() >= kBatchLimit)
            break;
        selection.push_back(*it);
    }
    std::reverse(selection.begin(), selection.end());
    return selection;
}

std::string ref(std::int64_t chunkID) {
    return "c" + std::to_string(chunkID);
}

std::string isoTime(TimePoint t, const Calendar& calendar) {
    return calendar.isoTimestamp(t);
}

Json batchItem(const MemoryHit& chunk, const Calendar& calendar) {
    std::string kind = "text";
    if (chunk.chat)
        kind = "message";
    else if (CaptureRules::kind(chunk.appBundle) == CaptureAppKind::mail)
        kind = "mail";
    Json item = {{"ref", ref(chunk.chunkID)},
                 {"app", chunk.app},
                 {"window", text::characterPrefix(chunk.window, kWindowLimit)},
                 {"fromMe", chunk.fromMe},
                 {"time", isoTime(chunk.ts, calendar)},
                 {"text", text::characterPrefix(chunk.snippet, kTextLimit)},
                 {"kind", kind}};
    if (chunk.chat)
        item["chat"] = *chunk.chat;
    if (chunk.domain)
        item["url_domain"] = *chunk.domain;
    if (chunk.sender)
        item["sender"] = *chunk.sender;
    return item;
}

Json requestBody(std::span<const MemoryHit> batch, const KnownNames& known, TimePoint now,
                 const Calendar& calendar, std::string_view locale) {
    Json items = Json::array();
    for (const MemoryHit& chunk : batch)
        items.push_back(batchItem(chunk, calendar));
    Json knownJson = {{"people", Json::array()}, {"projects", Json::array()}};
    for (const auto& [key, names] : known)
        knownJson[key] = names;
    return {{"batch", items},
            {"known", knownJson},
            {"now", isoTime(now, calendar)},
            {"timezone", calendar.timeZoneId()},
            {"locale", std::string(locale)}};
}

Reply readReply(const Json& reply, const RefTable& refs) {
    Reply out;
    if (!reply.is_object())
        return out;
    out.entities = objectArray(reply, "entities");
    out.relations = objectArray(reply, "relations");
    out.facts = objectArray(reply, "facts");
    for (const Json& item : objectArray(reply, "todos")) {
        auto title = item.find("title");
        auto source = item.find("source_ref");
        if (title == item.end() || !title->is_string() || source == item.end() || !source->is_string() ||
            !refs.contains(source->get<std::string>()))
            continue;
        ReplyTodo todo;
        todo.title = title->get<std::string>();
        todo.sourceRef = source->get<std::string>();
        if (auto confidence = item.find("confidence"); confidence != item.end() && confidence->is_number())
            todo.confidence = confidence->get<double>();
        todo.reason = stringOr(item, "reason", "");
        todo.people = stringArray(item, "people");
        if (auto due = item.find("due"); due != item.end() && due->is_string())
            todo.due = parseDue(due->get_ref<const std::string&>());
        if (auto signal = item.find("done_signal"); signal != item.end() && signal->is_object())
            todo.doneSignal =
                MemoryTodo::DoneSignal{stringOr(*signal, "type", "none"), stringOr(*signal, "pattern", "")};
        out.todos.push_back(std::move(todo));
    }
    return out;
}

std::optional<TimePoint> parseDue(std::string_view text) {
    if (auto moment = dates::parseIso8601(text))
        return moment;
    return calendarDate(text);
}

std::string dayKey(TimePoint t, const Calendar& calendar) {
    const auto parts = calendar.components(t);
    return std::to_string(parts.year) + "-" + std::to_string(parts.month) + "-" + std::to_string(parts.day);
}

namespace {
// Nothing when the stored value is not a dictionary of integers.
std::optional<Json> integerCounts(const std::optional<Json>& counts) {
    if (!counts || !counts->is_object())
        return std::nullopt;
    for (const auto& [key, value] : counts->items())
        if (!value.is_number_integer())
            return std::nullopt;
    return *counts;
}
} // namespace

std::int64_t runsToday(const std::optional<Json>& counts, std::string_view dayKey) {
    auto valid = integerCounts(counts);
    if (!valid)
        return 0;
    auto it = valid->find(std::string(dayKey));
    return it == valid->end() ? 0 : it->get<std::int64_t>();
}

Json countedRun(const std::optional<Json>& counts, std::string_view dayKey) {
    return Json{{std::string(dayKey), runsToday(counts, dayKey) + 1}};
}

bool mayStart(TimePoint now, std::optional<TimePoint> lastRun, std::int64_t today) {
    if (lastRun && dates::unixSeconds(now) - dates::unixSeconds(*lastRun) < kRunSpacing)
        return false;
    return today <= kRunsPerDay - 1;
}

std::string newTodosLabel(int count) {
    return count == 1 ? std::string("1 new to-do") : std::to_string(count) + " new to-dos";
}

std::string doneLabel(std::string_view title) {
    return "Done: " + text::characterPrefix(title, 14);
}

} // namespace kivro::TodoExtraction
