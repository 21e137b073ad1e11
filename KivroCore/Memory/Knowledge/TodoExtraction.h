#pragma once

#include "KivroCore/Memory/Knowledge/MemoryTodo.h"
#include "KivroCore/Memory/MemoryHit.h"
#include "KivroCore/Support/Calendar.h"
#include "KivroCore/Support/Dates.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kivro {

// The pure half of a to-do extraction run: which chunks go into the "/v1/extract" batch, the
// request body, reading the reply, and the gates that decide when a run may start.
namespace TodoExtraction {

inline constexpr int kFetchLimit = 400;
inline constexpr std::size_t kBatchLimit = 110;
inline constexpr std::size_t kCharacterBudget = 5800;
inline constexpr std::size_t kTextLimit = 1200;
inline constexpr std::size_t kWindowLimit = 160;
// Where the first run starts looking back from, without a watermark.
inline constexpr double kFirstLookBack = 21600;
inline constexpr double kRunSpacing = 1800;
inline constexpr int kRunsPerDay = 12;

using KnownNames = std::map<std::string, std::vector<std::string>>;
// Reference text ("c4711") to the chunk it names.
using RefTable = std::map<std::string, MemoryHit>;

// The chunks worth sending, oldest first: walking from the newest fetched chunk back, candidates
// of the extraction filter until 110 are taken or their texts (each counted at most 1200
// characters) would pass 5800 characters. `fetched` is oldest first.
std::vector<MemoryHit> selectBatch(std::span<const MemoryHit> fetched);

std::string ref(std::int64_t chunkID);
// ISO 8601 with the calendar's offset ("2026-01-05T10:30:00+01:00", "Z" at zero).
std::string isoTime(TimePoint t, const Calendar& calendar);
nlohmann::json batchItem(const MemoryHit& chunk, const Calendar& calendar);
nlohmann::json requestBody(std::span<const MemoryHit> batch, const KnownNames& known, TimePoint now,
                           const Calendar& calendar, std::string_view locale);

// One to-do of the reply that has a title and a reference of this batch.
struct ReplyTodo {
    std::string title;
    std::string sourceRef;
    double confidence = 0;
    std::string reason;
    std::vector<std::string> people;
    std::optional<TimePoint> due;
    std::optional<MemoryTodo::DoneSignal> doneSignal;
    bool operator==(const ReplyTodo&) const = default;
};

struct Reply {
    std::vector<ReplyTodo> todos;
    // Each an array of objects; empty when the reply's value was anything else.
    nlohmann::json entities = nlohmann::json::array();
    nlohmann::json relations = nlohmann::json::array();
    nlohmann::json facts = nlohmann::json::array();
    bool hasFindings() const { return !entities.empty() || !relations.empty() || !facts.empty(); }
};

// Reads the reply object. To-dos without a title or with a "source_ref" outside `refs` are
// skipped one by one; fields of a wrong type read as their defaults.
Reply readReply(const nlohmann::json& reply, const RefTable& refs);
// An ISO 8601 date-time with an offset, else a calendar date at 00:00 UTC.
std::optional<TimePoint> parseDue(std::string_view text);

// The local calendar day without leading zeros ("2026-1-5").
std::string dayKey(TimePoint t, const Calendar& calendar);
// Today's entry of "extractCounts"; a value that is not a dictionary of integers counts as empty.
std::int64_t runsToday(const std::optional<nlohmann::json>& counts, std::string_view dayKey);
// The counts with today's entry one higher and every other day dropped.
nlohmann::json countedRun(const std::optional<nlohmann::json>& counts, std::string_view dayKey);
// Whether the engine's timer may start a run: 1800 s after the last one that reached the service,
// at most 12 successful runs a day. A missing last run is the distant past.
bool mayStart(TimePoint now, std::optional<TimePoint> lastRun, std::int64_t runsToday);

// "1 new to-do", "3 new to-dos".
std::string newTodosLabel(int count);
// "Done: " and the first 14 characters of the title.
std::string doneLabel(std::string_view title);

} // namespace TodoExtraction
} // namespace kivro
