#pragma once

#include "KivroCore/Support/Dates.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kivro {

// One to-do noticed in captured text. Its JSON form (keys as the field names, dates as seconds
// since 1970, absent optionals left out) is what the memory database keeps in `todos.data`.
struct MemoryTodo {
    enum class Status { suggested, maybe, confirmed, snoozed, done, autoDone, dismissed, stale };

    struct DoneSignal {
        std::string type; // "page_contains", "reply_to", "message_sent", "file_sent" or "none"
        std::string pattern;
        bool operator==(const DoneSignal&) const = default;
    };

    MemoryTodo() = default;
    // A to-do found by extraction: never stored (id 0), last seen when first seen, nothing
    // resolved, its dedupe key made from the title and people.
    MemoryTodo(std::string title, std::string reason, Status status, double confidence, std::string sourceApp,
               std::string window, std::optional<std::string> chat, std::optional<std::string> domain,
               std::vector<std::string> people, TimePoint firstSeen, std::optional<TimePoint> due,
               std::optional<DoneSignal> doneSignal);

    std::int64_t id = 0;
    std::string title;
    std::string reason;
    Status status = Status::suggested;
    double confidence = 0;
    std::string sourceApp;
    std::string window;
    std::optional<std::string> chat;
    std::optional<std::string> domain;
    std::vector<std::string> people;
    TimePoint firstSeen;
    TimePoint lastEvidence;
    std::optional<TimePoint> due;
    std::optional<DoneSignal> doneSignal;
    std::optional<TimePoint> resolvedAt;
    std::optional<std::string> resolvedBy;
    std::optional<TimePoint> snoozedUntil;
    std::optional<std::string> dismissReason;
    std::optional<Status> previousStatus;
    std::string dedupeKey;

    static constexpr std::array<Status, 8> allStatuses = {Status::suggested, Status::maybe, Status::confirmed,
                                                          Status::snoozed,   Status::done,  Status::autoDone,
                                                          Status::dismissed, Status::stale};

    static bool isOpen(Status status) { return status <= Status::snoozed; }

    bool operator==(const MemoryTodo&) const = default;
};

std::string_view toString(MemoryTodo::Status status);
std::optional<MemoryTodo::Status> todoStatusFromString(std::string_view raw);

// Strict reading: a missing required key, a wrong type or an unknown status throws
// nlohmann::json::exception, so a caller can skip the record.
void to_json(nlohmann::json& json, const MemoryTodo& todo);
void from_json(const nlohmann::json& json, MemoryTodo& todo);

} // namespace kivro
