// StoreKnowledge's entity graph: entities with their aliases, identifiers, mentions, relations and
// facts, the merge suggestions a new entity raises, and the inbox of extraction results.
#include "KivroCore/Memory/Knowledge/StoreKnowledge.h"

#include "KivroCore/Memory/Knowledge/EntityRules.h"
#include "KivroCore/Memory/Store/MemoryStoreSQL.h"
#include "KivroCore/Text/Unicode.h"

#include <array>

namespace kivro {

namespace {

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

} // namespace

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

} // namespace kivro
