// StoreKnowledge's merges of entities, each with a snapshot of the removed entity in the merge log
// so that it can be undone.
#include "KivroCore/Memory/Knowledge/StoreKnowledge.h"

#include "KivroCore/Memory/Store/MemoryStore.h"
#include "KivroCore/Memory/Store/MemoryStoreSQL.h"
#include "KivroCore/Text/Unicode.h"

#include <nlohmann/json.hpp>

#include <charconv>

namespace kivro {

namespace {

using Json = nlohmann::json;

std::int64_t integerOr0(const Json& value) {
    if (!value.is_string())
        return 0;
    const std::string& text = value.get_ref<const std::string&>();
    std::int64_t out = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && ptr == text.data() + text.size() ? out : 0;
}

double numberOr0(const Json& value) {
    if (!value.is_string())
        return 0;
    const std::string& text = value.get_ref<const std::string&>();
    double out = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && ptr == text.data() + text.size() ? out : 0;
}

sqlite::Value textOrNull(const Json& value) {
    if (value.is_string())
        return value.get<std::string>();
    return std::monostate{};
}

std::string textOrEmpty(const Json& value) {
    return value.is_string() ? value.get<std::string>() : std::string();
}

// Inner arrays of exactly `size` strings; nothing when the member is not an array of string arrays.
std::vector<std::vector<std::string>> rowsOf(const Json& snapshot, const char* key, std::size_t size) {
    std::vector<std::vector<std::string>> out;
    auto it = snapshot.find(key);
    if (it == snapshot.end() || !it->is_array())
        return out;
    for (const Json& row : *it) {
        if (!row.is_array())
            return {};
        for (const Json& cell : row)
            if (!cell.is_string())
                return {};
    }
    for (const Json& row : *it) {
        if (row.size() != size)
            continue;
        std::vector<std::string> cells;
        for (const Json& cell : row)
            cells.push_back(cell.get<std::string>());
        out.push_back(std::move(cells));
    }
    return out;
}

} // namespace

std::vector<MergeSuggestion> StoreKnowledge::mergeSuggestions(int limit) {
    double cutoff = dates::unixSeconds(now()) - storesql::thirtyDays;
    auto guard = lock();
    std::vector<std::tuple<std::int64_t, std::int64_t, std::string>> rows;
    {
        auto statement = prepare("SELECT a, b, reason FROM merge_suggestions WHERE status = 'open' LIMIT ?",
                                 {std::int64_t(limit)});
        while (statement.step())
            rows.emplace_back(statement.int64(0), statement.int64(1), statement.text(2));
    }
    std::vector<MergeSuggestion> out;
    for (const auto& [a, b, reason] : rows) {
        auto first = summaryByID(a, true, cutoff);
        if (!first)
            continue;
        auto second = summaryByID(b, true, cutoff);
        if (!second)
            continue;
        out.push_back(MergeSuggestion{*first, *second, reason});
    }
    return out;
}

std::int64_t StoreKnowledge::merge(std::int64_t keep, std::int64_t remove) {
    auto guard = lock();
    Json snapshot = {{"entity", Json::array()},
                     {"aliases", Json::array()},
                     {"identifiers", Json::array()},
                     {"mentions", Json::array()}};
    std::optional<std::string> removedName;
    sqlite::Value removedRole, removedOrg, removedFirst, removedLast;
    {
        auto statement =
            prepare("SELECT id, type, name, role, org, description, notes, pinned, hidden, first_seen, "
                    "last_seen FROM entities WHERE id = ?",
                    {remove});
        if (statement.step()) {
            for (int column = 0; column < 11; ++column) {
                auto value = statement.optionalText(column);
                snapshot["entity"].push_back(value ? Json(*value) : Json(nullptr));
            }
            removedName = statement.optionalText(2);
            removedRole = sqlite::optional(statement.optionalText(3));
            removedOrg = sqlite::optional(statement.optionalText(4));
            removedFirst = statement.real(9);
            removedLast = statement.real(10);
        }
    }
    {
        auto statement = prepare("SELECT alias, norm, scope FROM aliases WHERE entity_id = ?", {remove});
        while (statement.step())
            snapshot["aliases"].push_back({statement.text(0), statement.text(1), statement.text(2)});
    }
    {
        auto statement = prepare("SELECT type, value FROM identifiers WHERE entity_id = ?", {remove});
        while (statement.step())
            snapshot["identifiers"].push_back({statement.text(0), statement.text(1)});
    }
    {
        auto statement = prepare("SELECT chunk_id, role FROM mentions WHERE entity_id = ?", {remove});
        while (statement.step())
            snapshot["mentions"].push_back({std::to_string(statement.int64(0)), statement.text(1)});
    }
    std::string snapshotText = snapshot.dump(-1, ' ', false, Json::error_handler_t::replace);

    std::optional<std::string> keptName;
    {
        auto statement = prepare("SELECT name FROM entities WHERE id = ?", {keep});
        if (statement.step())
            keptName = statement.optionalText(0);
    }
    bool takeRemovedName =
        removedName && (!keptName || text::characterCount(*removedName) > text::characterCount(*keptName));

    std::int64_t logID = 0;
    storesql::inTransaction(m_store, [&] {
        prepare("INSERT INTO merge_log(at, kept, snapshot) VALUES (?, ?, ?)",
                {dates::unixSeconds(now()), keep, snapshotText})
            .run();
        logID = lastInsertRowId();
        for (const char* table : {"aliases", "identifiers", "mentions", "facts"})
            prepare(std::string("UPDATE OR IGNORE ") + table + " SET entity_id = ? WHERE entity_id = ?",
                    {keep, remove})
                .run();
        prepare("UPDATE OR IGNORE relations SET a = ? WHERE a = ?", {keep, remove}).run();
        prepare("UPDATE OR IGNORE relations SET b = ? WHERE b = ?", {keep, remove}).run();
        prepare("DELETE FROM relations WHERE a = b").run();
        prepare("UPDATE entities SET name = CASE WHEN ? THEN ? ELSE name END, role = coalesce(role, ?), "
                "org = coalesce(org, ?), first_seen = min(first_seen, ?), last_seen = max(last_seen, ?) "
                "WHERE id = ?",
                {std::int64_t(takeRemovedName ? 1 : 0), sqlite::optional(removedName), removedRole,
                 removedOrg, removedFirst, removedLast, keep})
            .run();
        prepare("DELETE FROM entities WHERE id = ?", {remove}).run();
        prepare("UPDATE merge_suggestions SET status = 'merged' WHERE a = ? AND b = ?",
                {std::min(keep, remove), std::max(keep, remove)})
            .run();
    });
    return logID;
}

void StoreKnowledge::undoMerge(std::int64_t logId) {
    auto guard = lock();
    std::optional<std::pair<std::int64_t, std::string>> log;
    {
        auto statement = prepare("SELECT kept, snapshot FROM merge_log WHERE id = ?", {logId});
        if (statement.step())
            log.emplace(statement.int64(0), statement.text(1));
    }
    if (!log)
        return;
    const std::int64_t kept = log->first;
    Json snapshot = Json::parse(log->second); // a damaged snapshot is reported, not guessed at
    if (!snapshot.is_object())
        return;
    auto entityIt = snapshot.find("entity");
    if (entityIt == snapshot.end() || !entityIt->is_array() || entityIt->size() != 11)
        return;
    const Json& row = *entityIt;
    storesql::inTransaction(m_store, [&] {
        prepare(
            "INSERT INTO entities(id, type, name, role, org, description, notes, pinned, hidden, first_seen, "
            "last_seen) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
            {integerOr0(row[0]), textOrNull(row[1]), textOrNull(row[2]), textOrNull(row[3]),
             textOrNull(row[4]), textOrEmpty(row[5]), textOrEmpty(row[6]), integerOr0(row[7]),
             integerOr0(row[8]), numberOr0(row[9]), numberOr0(row[10])})
            .run();
        std::int64_t restored = lastInsertRowId();
        for (const auto& alias : rowsOf(snapshot, "aliases", 3)) {
            prepare("DELETE FROM aliases WHERE entity_id = ? AND norm = ?", {kept, alias[1]}).run();
            prepare(
                "INSERT OR IGNORE INTO aliases(entity_id, alias, norm, scope) VALUES (?, ?, ?, ?)",
                {restored, alias[0], alias[1], alias[2].empty() ? sqlite::Value() : sqlite::Value(alias[2])})
                .run();
        }
        for (const auto& identifier : rowsOf(snapshot, "identifiers", 2))
            prepare("UPDATE identifiers SET entity_id = ? WHERE type = ? AND value = ?",
                    {restored, identifier[0], identifier[1]})
                .run();
        for (const auto& mention : rowsOf(snapshot, "mentions", 2)) {
            std::int64_t chunk = integerOr0(Json(mention[0]));
            prepare("UPDATE OR IGNORE mentions SET entity_id = ? WHERE entity_id = ? AND chunk_id = ? AND "
                    "role = ?",
                    {restored, kept, chunk, mention[1]})
                .run();
        }
        prepare("UPDATE merge_suggestions SET status = 'rejected' WHERE a = ? AND b = ?",
                {std::min(restored, kept), std::max(restored, kept)})
            .run();
        prepare("DELETE FROM merge_log WHERE id = ?", {logId}).run();
    });
}

void StoreKnowledge::rejectMerge(std::int64_t a, std::int64_t b) {
    auto guard = lock();
    prepare("UPDATE merge_suggestions SET status = 'rejected' WHERE a = ? AND b = ?",
            {std::min(a, b), std::max(a, b)})
        .run();
}

} // namespace kivro
