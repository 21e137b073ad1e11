// StoreKnowledge's to-dos and the chunks that are their evidence.
#include "KivroCore/Memory/Knowledge/StoreKnowledge.h"

#include "KivroCore/Memory/Store/MemoryStoreSQL.h"

#include <nlohmann/json.hpp>

namespace kivro {

namespace {

using Json = nlohmann::json;

constexpr std::size_t maxEvidence = 30;

std::string dump(const Json& json) {
    return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::vector<std::int64_t> idArray(const std::optional<std::string>& text) {
    if (!text)
        return {};
    Json json = Json::parse(*text, nullptr, false);
    if (!json.is_array())
        return {};
    std::vector<std::int64_t> out;
    for (const Json& item : json) {
        if (!item.is_number_integer())
            return {};
        out.push_back(item.get<std::int64_t>());
    }
    return out;
}

std::string placeholders(std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i)
        out += i ? ", ?" : "?";
    return out;
}

std::vector<sqlite::Value> statusValues(std::span<const MemoryTodo::Status> statuses) {
    std::vector<sqlite::Value> values;
    for (MemoryTodo::Status status : statuses)
        values.emplace_back(std::string(toString(status)));
    return values;
}

} // namespace

std::vector<MemoryTodo> StoreKnowledge::readTodos(sqlite::Statement& statement) {
    std::vector<MemoryTodo> out;
    while (statement.step()) {
        auto data = statement.optionalText(1);
        if (!data)
            continue;
        Json json = Json::parse(*data, nullptr, false);
        if (json.is_discarded())
            continue;
        try {
            MemoryTodo todo = json.get<MemoryTodo>();
            todo.id = statement.int64(0);
            todo.lastEvidence = dates::fromUnixSeconds(statement.real(2));
            out.push_back(std::move(todo));
        } catch (const Json::exception& e) {
            log::warning("memory", "to-do " + std::to_string(statement.int64(0)) +
                                       " unreadable, left out: " + e.what());
        }
    }
    return out;
}

std::vector<MemoryTodo> StoreKnowledge::todos(std::span<const MemoryTodo::Status> statuses, int limit) {
    if (statuses.empty())
        return {};
    std::vector<sqlite::Value> values = statusValues(statuses);
    values.emplace_back(std::int64_t(limit));
    auto guard = lock();
    auto statement = prepare("SELECT id, data, last_evidence FROM todos WHERE status IN (" +
                                 placeholders(statuses.size()) + ") ORDER BY last_evidence DESC LIMIT ?",
                             values);
    return readTodos(statement);
}

std::optional<MemoryTodo> StoreKnowledge::todo(std::int64_t id) {
    auto guard = lock();
    auto statement = prepare("SELECT id, data, last_evidence FROM todos WHERE id = ?", {sqlite::Value(id)});
    std::vector<MemoryTodo> found = readTodos(statement);
    if (found.empty())
        return std::nullopt;
    return std::move(found.front());
}

std::vector<MemoryTodo> StoreKnowledge::todosByDue(std::span<const MemoryTodo::Status> statuses, int limit) {
    if (statuses.empty())
        return {};
    std::vector<sqlite::Value> values = statusValues(statuses);
    values.emplace_back(std::int64_t(limit));
    auto guard = lock();
    // CASE, not AND: SQLite does not promise to skip json_type() of text that is no JSON.
    const std::string due =
        "CASE WHEN json_valid(data) THEN CASE WHEN json_type(data, '$.due') IN ('integer', 'real') "
        "THEN json_extract(data, '$.due') END END";
    const std::string confidence = "CASE WHEN json_valid(data) THEN json_extract(data, '$.confidence') END";
    auto statement =
        prepare("SELECT id, data, last_evidence FROM todos WHERE status IN (" +
                    placeholders(statuses.size()) + ") ORDER BY (" + due + ") IS NULL, " + due +
                    " ASC, status = 'confirmed' DESC, " + confidence + " DESC, last_evidence DESC LIMIT ?",
                values);
    return readTodos(statement);
}

std::int64_t StoreKnowledge::insertTodo(const MemoryTodo& todo, std::span<const std::int64_t> evidence) {
    auto guard = lock();
    std::string data = dump(Json(todo));
    std::string ids = dump(Json(std::vector<std::int64_t>(evidence.begin(), evidence.end())));
    prepare("INSERT INTO todos(status, last_evidence, data, evidence) VALUES (?, ?, ?, ?)",
            {std::string(toString(todo.status)), dates::unixSeconds(todo.lastEvidence), data, ids})
        .run();
    return lastInsertRowId();
}

void StoreKnowledge::updateTodo(const MemoryTodo& todo) {
    auto guard = lock();
    std::string data = dump(Json(todo));
    prepare("UPDATE todos SET status = ?, last_evidence = ?, data = ? WHERE id = ?",
            {std::string(toString(todo.status)), dates::unixSeconds(todo.lastEvidence), data, todo.id})
        .run();
}

std::vector<std::int64_t> StoreKnowledge::evidenceList(std::int64_t todo) {
    auto statement = prepare("SELECT evidence FROM todos WHERE id = ?", {todo});
    std::optional<std::string> text;
    while (statement.step())
        if (!text)
            text = statement.optionalText(0);
    return idArray(text);
}

void StoreKnowledge::addEvidence(std::int64_t todo, std::span<const std::int64_t> chunks, TimePoint at) {
    auto guard = lock();
    std::vector<std::int64_t> ids = evidenceList(todo);
    ids.insert(ids.end(), chunks.begin(), chunks.end());
    if (ids.size() > maxEvidence)
        ids.erase(ids.begin(), ids.end() - static_cast<std::ptrdiff_t>(maxEvidence));
    prepare("UPDATE todos SET evidence = ?, last_evidence = max(last_evidence, ?) WHERE id = ?",
            {dump(Json(ids)), dates::unixSeconds(at), todo})
        .run();
}

std::vector<MemoryHit> StoreKnowledge::evidence(std::int64_t todo) {
    std::vector<std::int64_t> ids;
    {
        auto guard = lock();
        ids = evidenceList(todo);
    }
    if (ids.empty())
        return {};
    auto guard = lock();
    auto statement = prepare(std::string("SELECT ") + std::string(storesql::hitColumns) +
                             " FROM chunks c JOIN segments s ON s.id = c.segment_id WHERE c.id IN (" +
                             storesql::idList(ids) + ") ORDER BY c.ts DESC");
    return readHits(statement);
}

} // namespace kivro
