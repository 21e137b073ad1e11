// Read queries made for the MCP tools. The MCP command opens the store read-only and may meet a
// file written by an older app, so a missing table is an ordinary case here.
#include "KivroCore/Memory/MemoryStore.h"

#include "KivroCore/Memory/MemoryStoreSQL.h"

#include <nlohmann/json.hpp>

namespace kivro {

std::vector<MemoryStore::Hit> MemoryStore::filteredSearch(std::string_view text,
                                                          const std::optional<std::string>& app,
                                                          const std::optional<std::string>& person,
                                                          std::optional<TimePoint> since,
                                                          std::optional<TimePoint> until, int limit) {
    std::string query = ftsQuery(text);
    if (query.empty())
        return {};
    std::string filters;
    std::vector<sqlite::Value> values;
    if (app) {
        filters += " AND (s.app_name LIKE ? OR s.app_bundle LIKE ?)";
        values.emplace_back("%" + *app + "%");
        values.emplace_back("%" + *app + "%");
    }
    if (person) {
        filters += " AND (c.sender LIKE ? OR s.chat LIKE ?)";
        values.emplace_back("%" + *person + "%");
        values.emplace_back("%" + *person + "%");
    }
    if (since) {
        filters += " AND c.ts >= ?";
        values.emplace_back(dates::unixSeconds(*since));
    }
    if (until) {
        filters += " AND c.ts < ?";
        values.emplace_back(dates::unixSeconds(*until));
    }
    return rankedSearch(query, filters, std::move(values), app || person, limit, 24);
}

std::vector<MemoryDigestPart> MemoryStore::digestParts(std::string_view day) {
    if (!hasTable("digests"))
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

std::vector<MemoryActivity> MemoryStore::activity(TimePoint from, TimePoint to, int excerptChars, int limit) {
    auto guard = lock();
    auto statement = prepare(
        "SELECT s.app_name, s.window, s.chat, s.url_domain, s.started, s.ended, "
        "substr(group_concat(c.text, ' / '), 1, ?)\n"
        "FROM segments s JOIN chunks c ON c.segment_id = s.id\n"
        "WHERE s.started < ? AND s.ended >= ?\n"
        "GROUP BY s.id ORDER BY s.started LIMIT ?",
        {std::int64_t(excerptChars), dates::unixSeconds(to), dates::unixSeconds(from), std::int64_t(limit)});
    std::vector<MemoryActivity> out;
    while (statement.step())
        out.push_back({statement.text(0), statement.text(1), statement.optionalText(2),
                       statement.optionalText(3), dates::fromUnixSeconds(statement.real(4)),
                       dates::fromUnixSeconds(statement.real(5)), statement.text(6)});
    return out;
}

bool MemoryStore::hasTable(std::string_view name) {
    auto guard = lock();
    try {
        auto statement =
            prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?", {std::string(name)});
        bool found = false;
        while (statement.step())
            found = true;
        return found;
    } catch (const StoreError&) {
        return false;
    }
}

} // namespace kivro
