// Segment summaries, digest rows and deleting one segment.
#include "KivroCore/Memory/MemoryStore.h"

#include "KivroCore/Memory/MemoryStoreSQL.h"

#include <nlohmann/json.hpp>

namespace kivro {

std::vector<SegmentSummary> MemoryStore::segments(TimePoint from, TimePoint to, int excerptChars, int limit) {
    auto guard = lock();
    auto statement = prepare(
        "SELECT s.id, s.app_name, s.app_bundle, s.window, s.chat, s.url_domain, s.started, s.ended, "
        "count(c.id), substr(group_concat(c.text, ' / '), 1, ?) "
        "FROM segments s JOIN chunks c ON c.segment_id = s.id "
        "WHERE s.started < ? AND s.ended >= ? GROUP BY s.id ORDER BY s.started ASC LIMIT ?",
        {std::int64_t(excerptChars), dates::unixSeconds(to), dates::unixSeconds(from), std::int64_t(limit)});
    std::vector<SegmentSummary> out;
    while (statement.step()) {
        SegmentSummary summary;
        summary.id = statement.int64(0);
        summary.app = statement.text(1);
        summary.appBundle = statement.text(2);
        summary.window = statement.text(3);
        summary.chat = statement.optionalText(4);
        summary.domain = statement.optionalText(5);
        summary.started = dates::fromUnixSeconds(statement.real(6));
        summary.ended = dates::fromUnixSeconds(statement.real(7));
        summary.chunks = static_cast<int>(statement.int64(8));
        summary.excerpt = statement.text(9);
        out.push_back(std::move(summary));
    }
    return out;
}

void MemoryStore::upsertDigest(const DayDigest& digest) {
    using Json = nlohmann::json;
    std::string bullets = Json(digest.bullets).dump(-1, ' ', false, Json::error_handler_t::replace);
    std::string apps = Json(digest.apps).dump(-1, ' ', false, Json::error_handler_t::replace);
    auto guard = lock();
    prepare("INSERT OR REPLACE INTO digests(day, part, bullets, apps, created) VALUES (?, ?, ?, ?, ?)",
            {digest.day, digest.part, bullets, apps, dates::unixSeconds(digest.created)})
        .run();
}

std::vector<DayDigest> MemoryStore::digests(std::string_view sinceDay) {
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

bool MemoryStore::hasDigest(std::string_view day) {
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

} // namespace kivro
