#include "KivroCore/Memory/Knowledge/MemoryTodo.h"

#include "KivroCore/Memory/Knowledge/TodoRules.h"

#include <cmath>

namespace kivro {

namespace {

using Json = nlohmann::json;

[[noreturn]] void unreadable(const std::string& why) {
    throw Json::type_error::create(302, "to-do: " + why, nullptr);
}

const Json& required(const Json& json, const char* key) {
    auto it = json.find(key);
    if (it == json.end())
        unreadable(std::string("missing ") + key);
    return *it;
}

const Json* optional(const Json& json, const char* key) {
    auto it = json.find(key);
    if (it == json.end() || it->is_null())
        return nullptr;
    return &*it;
}

std::string string(const Json& value, const char* key) {
    if (!value.is_string())
        unreadable(std::string(key) + " is not a string");
    return value.get<std::string>();
}

double number(const Json& value, const char* key) {
    if (!value.is_number())
        unreadable(std::string(key) + " is not a number");
    return value.get<double>();
}

MemoryTodo::Status status(const Json& value, const char* key) {
    auto parsed = todoStatusFromString(string(value, key));
    if (!parsed)
        unreadable(std::string(key) + " is not a status");
    return *parsed;
}

TimePoint date(const Json& value, const char* key) {
    return dates::fromUnixSeconds(number(value, key));
}

} // namespace

MemoryTodo::MemoryTodo(std::string title, std::string reason, Status status, double confidence,
                       std::string sourceApp, std::string window, std::optional<std::string> chat,
                       std::optional<std::string> domain, std::vector<std::string> people,
                       TimePoint firstSeen, std::optional<TimePoint> due,
                       std::optional<DoneSignal> doneSignal)
    : title(std::move(title)), reason(std::move(reason)), status(status), confidence(confidence),
      sourceApp(std::move(sourceApp)), window(std::move(window)), chat(std::move(chat)),
      domain(std::move(domain)), people(std::move(people)), firstSeen(firstSeen), lastEvidence(firstSeen),
      due(due), doneSignal(std::move(doneSignal)),
      dedupeKey(TodoRules::dedupeKey(this->title, this->people)) {}

std::string_view toString(MemoryTodo::Status status) {
    switch (status) {
    case MemoryTodo::Status::suggested:
        return "suggested";
    case MemoryTodo::Status::maybe:
        return "maybe";
    case MemoryTodo::Status::confirmed:
        return "confirmed";
    case MemoryTodo::Status::snoozed:
        return "snoozed";
    case MemoryTodo::Status::done:
        return "done";
    case MemoryTodo::Status::autoDone:
        return "auto_done";
    case MemoryTodo::Status::dismissed:
        return "dismissed";
    case MemoryTodo::Status::stale:
        return "stale";
    }
    return "suggested";
}

std::optional<MemoryTodo::Status> todoStatusFromString(std::string_view raw) {
    for (MemoryTodo::Status status : MemoryTodo::allStatuses)
        if (toString(status) == raw)
            return status;
    return std::nullopt;
}

void to_json(Json& json, const MemoryTodo& todo) {
    json = Json::object();
    json["id"] = todo.id;
    json["title"] = todo.title;
    json["reason"] = todo.reason;
    json["status"] = toString(todo.status);
    json["confidence"] = todo.confidence;
    json["sourceApp"] = todo.sourceApp;
    json["window"] = todo.window;
    if (todo.chat)
        json["chat"] = *todo.chat;
    if (todo.domain)
        json["domain"] = *todo.domain;
    json["people"] = todo.people;
    json["firstSeen"] = dates::unixSeconds(todo.firstSeen);
    json["lastEvidence"] = dates::unixSeconds(todo.lastEvidence);
    if (todo.due)
        json["due"] = dates::unixSeconds(*todo.due);
    if (todo.doneSignal)
        json["doneSignal"] = {{"type", todo.doneSignal->type}, {"pattern", todo.doneSignal->pattern}};
    if (todo.resolvedAt)
        json["resolvedAt"] = dates::unixSeconds(*todo.resolvedAt);
    if (todo.resolvedBy)
        json["resolvedBy"] = *todo.resolvedBy;
    if (todo.snoozedUntil)
        json["snoozedUntil"] = dates::unixSeconds(*todo.snoozedUntil);
    if (todo.dismissReason)
        json["dismissReason"] = *todo.dismissReason;
    if (todo.previousStatus)
        json["previousStatus"] = toString(*todo.previousStatus);
    json["dedupeKey"] = todo.dedupeKey;
}

void from_json(const Json& json, MemoryTodo& todo) {
    if (!json.is_object())
        unreadable("not an object");
    MemoryTodo out;
    const Json& id = required(json, "id");
    if (id.is_number_integer()) {
        out.id = id.get<std::int64_t>();
    } else if (id.is_number_float()) {
        double value = id.get<double>();
        if (value != std::floor(value) || std::fabs(value) >= 9.0e18)
            unreadable("id is not an integer");
        out.id = static_cast<std::int64_t>(value);
    } else {
        unreadable("id is not an integer");
    }
    out.title = string(required(json, "title"), "title");
    out.reason = string(required(json, "reason"), "reason");
    out.status = status(required(json, "status"), "status");
    out.confidence = number(required(json, "confidence"), "confidence");
    out.sourceApp = string(required(json, "sourceApp"), "sourceApp");
    out.window = string(required(json, "window"), "window");
    if (const Json* chat = optional(json, "chat"))
        out.chat = string(*chat, "chat");
    if (const Json* domain = optional(json, "domain"))
        out.domain = string(*domain, "domain");
    const Json& people = required(json, "people");
    if (!people.is_array())
        unreadable("people is not an array");
    for (const Json& person : people)
        out.people.push_back(string(person, "people"));
    out.firstSeen = date(required(json, "firstSeen"), "firstSeen");
    out.lastEvidence = date(required(json, "lastEvidence"), "lastEvidence");
    if (const Json* due = optional(json, "due"))
        out.due = date(*due, "due");
    if (const Json* signal = optional(json, "doneSignal")) {
        if (!signal->is_object())
            unreadable("doneSignal is not an object");
        out.doneSignal = MemoryTodo::DoneSignal{string(required(*signal, "type"), "doneSignal.type"),
                                                string(required(*signal, "pattern"), "doneSignal.pattern")};
    }
    if (const Json* resolvedAt = optional(json, "resolvedAt"))
        out.resolvedAt = date(*resolvedAt, "resolvedAt");
    if (const Json* resolvedBy = optional(json, "resolvedBy"))
        out.resolvedBy = string(*resolvedBy, "resolvedBy");
    if (const Json* snoozedUntil = optional(json, "snoozedUntil"))
        out.snoozedUntil = date(*snoozedUntil, "snoozedUntil");
    if (const Json* dismissReason = optional(json, "dismissReason"))
        out.dismissReason = string(*dismissReason, "dismissReason");
    if (const Json* previous = optional(json, "previousStatus"))
        out.previousStatus = status(*previous, "previousStatus");
    out.dedupeKey = string(required(json, "dedupeKey"), "dedupeKey");
    todo = std::move(out);
}

} // namespace kivro
