// StoreKnowledge's day digests: the bullets and apps of each part of a logical day.
#include "KivroCore/Memory/Knowledge/StoreKnowledge.h"

#include "KivroCore/Memory/Store/MemoryStore.h"
#include "KivroCore/Memory/Store/MemoryStoreSQL.h"
#include "KivroCore/Memory/Store/StoreError.h"

#include <nlohmann/json.hpp>

namespace kivro {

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

} // namespace kivro
