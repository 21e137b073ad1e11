// What is learned from captured text: day digests, to-dos and their evidence, the entity graph
// with its inbox, and merges of entities with their undo log.
#include "KivroCore/Memory/Knowledge/StoreKnowledge.h"

#include "KivroCore/Memory/Knowledge/EntityRules.h"
#include "KivroCore/Memory/Store/MemoryStore.h"
#include "KivroCore/Memory/Store/MemoryStoreSQL.h"
#include "KivroCore/Text/Unicode.h"

#include <nlohmann/json.hpp>

#include <charconv>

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

constexpr int maxSuggestionCandidates = 2000;

std::string summarySelect() {
    return std::string("SELECT ") + std::string(storesql::summaryColumns);
}

std::vector<std::string> splitApps(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('|', start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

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

void StoreKnowledge::upsertDigest(const DayDigest& digest) {
    using Json = nlohmann::json;
    std::string bullets = Json(digest.bullets).dump(-1, ' ', false, Json::error_handler_t::replace);
    std::string apps = Json(digest.apps).dump(-1, ' ', false, Json::error_handler_t::replace);
    auto guard = lock();
    prepare("INSERT OR REPLACE INTO digests(day, part, bullets, apps, created) VALUES (?, ?, ?, ?, ?)",
            {digest.day, digest.part, bullets, apps, dates::unixSeconds(digest.created)})
        .run();
}

std::vector<DayDigest> StoreKnowledge::digests(std::string_view sinceDay) {
    auto guard = lock();
    auto statement =
        prepare("SELECT day, part, bullets, apps, created FROM digests WHERE day >= ? "
                "ORDER BY day DESC, CASE part WHEN 'morning' THEN 0 WHEN 'afternoon' THEN 1 ELSE 2 END",
                {std::string(sinceDay)});
    std::vector<DayDigest> out;
    while (statement.step())
        out.push_back(DayDigest{
            statement.text(0), statement.text(1), storesql::stringArray(statement.optionalText(2)),
            storesql::stringArray(statement.optionalText(3)), dates::fromUnixSeconds(statement.real(4))});
    return out;
}

bool StoreKnowledge::hasDigest(std::string_view day) {
    auto guard = lock();
    try {
        auto statement = prepare("SELECT 1 FROM digests WHERE day = ? LIMIT 1", {std::string(day)});
        bool found = false;
        while (statement.step())
            found = true;
        return found;
    } catch (const StoreError&) {
        return false;
    }
}

std::vector<MemoryDigestPart> StoreKnowledge::digestParts(std::string_view day) {
    if (!m_store.hasTable("digests"))
        return {};
    auto guard = lock();
    auto statement = prepare("SELECT part, bullets, apps FROM digests WHERE day = ?\n"
                             "ORDER BY CASE part WHEN 'morning' THEN 0 WHEN 'afternoon' THEN 1 ELSE 2 END",
                             {std::string(day)});
    std::vector<MemoryDigestPart> out;
    while (statement.step())
        out.push_back({statement.text(0), storesql::stringArray(statement.optionalText(1)),
                       storesql::stringArray(statement.optionalText(2))});
    return out;
}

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

EntitySummary StoreKnowledge::summaryRow(const sqlite::Statement& row) {
    EntitySummary summary;
    summary.id = row.int64(0);
    summary.type = entityTypeFromString(row.text(1)).value_or(EntityType::topic);
    summary.name = row.text(2);
    summary.role = row.optionalText(3);
    summary.org = row.optionalText(4);
    if (!row.isNull(5))
        summary.lastSeen = dates::fromUnixSeconds(row.real(5));
    summary.pinned = row.int64(6) != 0;
    summary.mentions30d = static_cast<int>(row.int64(7));
    summary.apps = splitApps(row.text(8));
    return summary;
}

std::optional<EntitySummary> StoreKnowledge::summaryByID(std::int64_t id, bool skipForgotten, double cutoff) {
    auto statement = prepare(summarySelect() + " FROM entities e WHERE e.id = ?" +
                                 (skipForgotten ? " AND e.forgotten = 0" : ""),
                             {cutoff, id});
    std::optional<EntitySummary> out;
    while (statement.step())
        if (!out)
            out = summaryRow(statement);
    return out;
}

std::optional<std::int64_t>
StoreKnowledge::upsertEntity(EntityType type, std::string_view rawName, std::span<const std::string> aliases,
                             std::span<const EntityIdentifier> identifiers,
                             const std::optional<std::string>& role, const std::optional<std::string>& org,
                             const std::optional<std::string>& scope, TimePoint at) {
    std::string name = text::trimmed(rawName);
    if (EntityRules::isNoise(name))
        return std::nullopt;
    std::string key = EntityRules::normalize(name);
    std::string typeText(toString(type));
    double when = dates::unixSeconds(at);
    auto guard = lock();

    std::optional<std::int64_t> entity;
    for (const EntityIdentifier& identifier : identifiers) {
        if (identifier.value.empty())
            continue;
        auto statement = prepare("SELECT entity_id FROM identifiers WHERE type = ? AND value = ?",
                                 {identifier.type, text::lowercased(identifier.value)});
        if (statement.step()) {
            entity = statement.int64(0);
            break;
        }
    }
    if (!entity) {
        auto statement = prepare("SELECT e.id FROM entities e JOIN aliases a ON a.entity_id = e.id "
                                 "WHERE e.type = ? AND a.norm = ? ORDER BY e.last_seen DESC LIMIT 1",
                                 {typeText, key});
        if (statement.step())
            entity = statement.int64(0);
    }
    bool created = false;
    if (!entity) {
        prepare(
            "INSERT INTO entities(type, name, role, org, first_seen, last_seen) VALUES (?, ?, ?, ?, ?, ?)",
            {typeText, name, sqlite::optional(role), sqlite::optional(org), when, when})
            .run();
        entity = lastInsertRowId();
        created = true;
    }
    std::string storedName;
    {
        auto statement = prepare("SELECT forgotten, name FROM entities WHERE id = ?", {*entity});
        if (statement.step()) {
            if (statement.int64(0) != 0)
                return std::nullopt;
            storedName = statement.text(1);
        }
    }

    auto addAlias =
        prepare("INSERT OR IGNORE INTO aliases(entity_id, alias, norm, scope) VALUES (?, ?, ?, ?)");
    auto fileAlias = [&](const std::string& alias) {
        if (EntityRules::isNoise(alias))
            return;
        addAlias.reset();
        addAlias.bindAll(std::array<sqlite::Value, 4>{*entity, alias, EntityRules::normalize(alias),
                                                      sqlite::optional(scope)});
        addAlias.run();
    };
    fileAlias(name);
    for (const std::string& alias : aliases)
        fileAlias(alias);

    for (const EntityIdentifier& identifier : identifiers) {
        if (identifier.value.empty())
            continue;
        prepare("INSERT OR IGNORE INTO identifiers(entity_id, type, value) VALUES (?, ?, ?)",
                {*entity, identifier.type, text::lowercased(identifier.value)})
            .run();
    }

    prepare(
        "UPDATE entities SET role = coalesce(role, ?), org = coalesce(org, ?), last_seen = max(last_seen, ?) "
        "WHERE id = ?",
        {sqlite::optional(role), sqlite::optional(org), when, *entity})
        .run();
    if (text::characterCount(storedName) < text::characterCount(name))
        prepare("UPDATE entities SET name = ? WHERE id = ?", {name, *entity}).run();

    if (created) {
        std::vector<std::pair<std::int64_t, std::string>> candidates;
        {
            auto statement =
                prepare("SELECT id, name FROM entities WHERE type = ? AND forgotten = 0 AND id <> ? "
                        "ORDER BY last_seen DESC LIMIT ?",
                        {typeText, *entity, std::int64_t(maxSuggestionCandidates)});
            while (statement.step())
                candidates.emplace_back(statement.int64(0), statement.text(1));
        }
        auto suggest = prepare("INSERT OR IGNORE INTO merge_suggestions(a, b, reason) VALUES (?, ?, ?)");
        for (const auto& [otherID, otherName] : candidates) {
            auto reason = EntityRules::mightBeSame(name, otherName);
            if (!reason)
                continue;
            suggest.reset();
            suggest.bindAll(std::array<sqlite::Value, 3>{std::min(*entity, otherID),
                                                         std::max(*entity, otherID), *reason});
            suggest.run();
        }
    }
    return entity;
}

void StoreKnowledge::addMention(std::int64_t entity, std::int64_t chunk, std::string_view role, TimePoint at,
                                std::string_view app) {
    double when = dates::unixSeconds(at);
    auto guard = lock();
    prepare("INSERT OR IGNORE INTO mentions(entity_id, chunk_id, role, ts, app) VALUES (?, ?, ?, ?, ?)",
            {entity, chunk, std::string(role), when, std::string(app)})
        .run();
    prepare("UPDATE entities SET last_seen = max(last_seen, ?) WHERE id = ?", {when, entity}).run();
}

void StoreKnowledge::addRelation(std::int64_t a, std::int64_t b, std::string_view kind,
                                 std::optional<std::int64_t> evidence) {
    if (a == b)
        return;
    auto guard = lock();
    prepare("INSERT INTO relations(a, b, kind, weight, evidence) VALUES (?, ?, ?, 1, ?) "
            "ON CONFLICT(a, b, kind) DO UPDATE SET weight = weight + 1, evidence = "
            "coalesce(excluded.evidence, evidence)",
            {a, b, std::string(kind), sqlite::optional(evidence)})
        .run();
}

void StoreKnowledge::addFact(std::int64_t entity, std::string_view key, std::string_view value,
                             std::optional<std::int64_t> evidence, double confidence) {
    auto guard = lock();
    prepare("INSERT OR IGNORE INTO facts(entity_id, key, value, evidence, confidence) VALUES (?, ?, ?, ?, ?)",
            {entity, std::string(key), std::string(value), sqlite::optional(evidence), confidence})
        .run();
}

std::optional<EntitySummary> StoreKnowledge::findEntity(std::string_view name,
                                                        std::optional<EntityType> type) {
    std::string key = EntityRules::normalize(name);
    if (key.empty())
        return std::nullopt;
    double cutoff = dates::unixSeconds(now()) - storesql::thirtyDays;
    // Normalised names hold only letters, digits and single spaces, so "begins with the name and a
    // space" is the range ["name ", "name!") in byte order, which the norm index serves.
    std::vector<sqlite::Value> values{cutoff, key, key, key + " ", key + "!"};
    std::string sql = summarySelect() +
                      ", max(a.norm = ?) AS exact FROM entities e JOIN aliases a ON a.entity_id = e.id "
                      "WHERE e.forgotten = 0 AND (a.norm = ? OR (a.norm >= ? AND a.norm < ?))";
    if (type) {
        sql += " AND e.type = ?";
        values.emplace_back(std::string(toString(*type)));
    }
    sql += " GROUP BY e.id ORDER BY exact DESC, e.last_seen DESC LIMIT 1";
    auto guard = lock();
    auto statement = prepare(sql, values);
    std::optional<EntitySummary> out;
    while (statement.step())
        if (!out)
            out = summaryRow(statement);
    return out;
}

std::vector<EntitySummary> StoreKnowledge::entities(EntityType type, std::string_view matching, bool everyone,
                                                    int limit) {
    std::string key = EntityRules::normalize(matching);
    double cutoff = dates::unixSeconds(now()) - storesql::thirtyDays;
    std::vector<sqlite::Value> values{cutoff, std::string(toString(type))};
    std::string sql =
        summarySelect() + " FROM entities e WHERE e.type = ? AND e.forgotten = 0 AND e.hidden = 0";
    if (!key.empty()) {
        sql += " AND EXISTS (SELECT 1 FROM aliases a WHERE a.entity_id = e.id AND a.norm LIKE ?)";
        values.emplace_back("%" + key + "%");
    }
    sql += " ORDER BY e.pinned DESC, recent DESC, e.last_seen DESC LIMIT ?";
    values.emplace_back(std::int64_t(limit));
    auto guard = lock();
    auto statement = prepare(sql, values);
    std::vector<EntitySummary> out;
    while (statement.step()) {
        EntitySummary summary = summaryRow(statement);
        if (!everyone && key.empty() && !summary.pinned && summary.mentions30d <= 1 && !summary.role)
            continue;
        out.push_back(std::move(summary));
    }
    return out;
}

std::optional<EntityDetail> StoreKnowledge::entityDetail(std::int64_t id) {
    double cutoff = dates::unixSeconds(now()) - storesql::thirtyDays;
    auto guard = lock();
    auto summary = summaryByID(id, false, cutoff);
    if (!summary)
        return std::nullopt;
    EntityDetail detail;
    detail.summary = *summary;
    {
        auto statement =
            prepare("SELECT alias FROM aliases WHERE entity_id = ? ORDER BY length(alias) DESC", {id});
        while (statement.step())
            detail.aliases.push_back(statement.text(0));
    }
    {
        auto statement =
            prepare("SELECT type, value FROM identifiers WHERE entity_id = ? ORDER BY rowid", {id});
        while (statement.step())
            detail.identifiers.push_back({statement.text(0), statement.text(1)});
    }
    {
        auto statement = prepare(
            "SELECT key, value FROM facts WHERE entity_id = ? ORDER BY confidence DESC LIMIT 20", {id});
        while (statement.step())
            detail.facts.push_back({statement.text(0), statement.text(1)});
    }
    {
        std::vector<std::pair<std::int64_t, std::string>> related;
        auto statement = prepare("SELECT CASE WHEN a = ?1 THEN b ELSE a END, kind FROM relations "
                                 "WHERE a = ?1 OR b = ?1 ORDER BY weight DESC LIMIT 30",
                                 {id});
        while (statement.step())
            related.emplace_back(statement.int64(0), statement.text(1));
        for (const auto& [other, kind] : related)
            if (auto entity = summaryByID(other, true, cutoff))
                detail.related.push_back({*entity, kind});
    }
    {
        auto statement = prepare(std::string("SELECT ") + std::string(storesql::hitColumns) +
                                     " FROM chunks c JOIN segments s ON s.id = c.segment_id "
                                     "WHERE c.id IN (SELECT chunk_id FROM mentions WHERE entity_id = ?) "
                                     "ORDER BY c.ts DESC LIMIT 12",
                                 {id});
        detail.recent = readHits(statement);
    }
    {
        auto statement = prepare("SELECT notes, description FROM entities WHERE id = ?", {id});
        if (statement.step()) {
            detail.notes = statement.text(0);
            detail.description = statement.text(1);
        }
    }
    return detail;
}

void StoreKnowledge::updateEntity(std::int64_t id, const std::optional<std::string>& name,
                                  const std::optional<std::string>& role,
                                  const std::optional<std::string>& org,
                                  const std::optional<std::string>& notes, std::optional<bool> pinned,
                                  std::optional<bool> hidden) {
    auto emptyIsNull = [](const std::string& text) -> sqlite::Value {
        if (text.empty())
            return std::monostate{};
        return text;
    };
    auto guard = lock();
    if (name)
        prepare("UPDATE entities SET name = ? WHERE id = ?", {*name, id}).run();
    if (role)
        prepare("UPDATE entities SET role = ? WHERE id = ?", {emptyIsNull(*role), id}).run();
    if (org)
        prepare("UPDATE entities SET org = ? WHERE id = ?", {emptyIsNull(*org), id}).run();
    if (notes)
        prepare("UPDATE entities SET notes = ? WHERE id = ?", {*notes, id}).run();
    if (pinned)
        prepare("UPDATE entities SET pinned = ? WHERE id = ?", {std::int64_t(*pinned ? 1 : 0), id}).run();
    if (hidden)
        prepare("UPDATE entities SET hidden = ? WHERE id = ?", {std::int64_t(*hidden ? 1 : 0), id}).run();
}

void StoreKnowledge::forgetEntity(std::int64_t id) {
    auto guard = lock();
    prepare("DELETE FROM mentions WHERE entity_id = ?", {id}).run();
    prepare("DELETE FROM facts WHERE entity_id = ?", {id}).run();
    prepare("DELETE FROM relations WHERE a = ?1 OR b = ?1", {id}).run();
    prepare("DELETE FROM identifiers WHERE entity_id = ?", {id}).run();
    prepare("UPDATE entities SET forgotten = 1, role = NULL, org = NULL, notes = '', description = '' WHERE "
            "id = ?",
            {id})
        .run();
}

void StoreKnowledge::addToEntityInbox(std::string_view json, TimePoint at) {
    auto guard = lock();
    prepare("INSERT INTO entity_inbox(at, data) VALUES (?, ?)", {dates::unixSeconds(at), std::string(json)})
        .run();
}

std::vector<StoreKnowledge::InboxItem> StoreKnowledge::takeEntityInbox(int limit) {
    auto guard = lock();
    auto statement =
        prepare("SELECT id, data FROM entity_inbox ORDER BY id ASC LIMIT ?", {std::int64_t(limit)});
    std::vector<InboxItem> out;
    while (statement.step())
        out.push_back({statement.int64(0), statement.text(1)});
    return out;
}

void StoreKnowledge::removeFromEntityInbox(std::span<const std::int64_t> ids) {
    if (ids.empty())
        return;
    auto guard = lock();
    prepare("DELETE FROM entity_inbox WHERE id IN (" + storesql::idList(ids) + ")").run();
}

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
