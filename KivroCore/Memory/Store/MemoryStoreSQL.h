#pragma once

// Statement texts shared by the memory store's source files. Not part of the store's interface.

#include "KivroCore/Support/Log.h"

#include <nlohmann/json.hpp>

#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kivro::storesql {

// The eleven columns every chunk reader decodes with StorePart::hitRow.
inline constexpr std::string_view hitColumns = "c.id, c.segment_id, s.app_name, s.app_bundle, s.window, "
                                               "s.chat, s.url_domain, c.sender, c.from_me, c.ts, c.text";

// The entity summary columns; the first parameter is the 30-day cutoff of `recent`.
inline constexpr std::string_view summaryColumns =
    "e.id, e.type, e.name, e.role, e.org, e.last_seen, e.pinned, "
    "(SELECT count(*) FROM mentions m WHERE m.entity_id = e.id AND m.ts > ?) AS recent, "
    "(SELECT group_concat(app, '|') FROM (SELECT DISTINCT m2.app AS app FROM mentions m2 "
    "WHERE m2.entity_id = e.id AND m2.app <> '' LIMIT 6)) AS apps";

inline constexpr double thirtyDays = 2592000.0;

// The page cache of the connection that searches read through (the size SQLite gives by default).
inline constexpr int searchCacheKiB = 2000;

// Runs `work` between `begin` and COMMIT; anything it throws rolls the transaction back first.
template <typename Store, typename Work>
void inTransaction(Store& store, Work&& work, std::string_view begin = "BEGIN") {
    store.exec(begin);
    try {
        work();
        store.exec("COMMIT");
    } catch (...) {
        try {
            store.exec("ROLLBACK");
        } catch (const std::exception& e) {
            // The first failure is the one that matters and goes on; this one only to the log.
            log::warning("memory", std::string("rollback failed: ") + e.what());
        }
        throw;
    }
}

// The state key set in the same transaction as a forget and cleared once its purge has run, so a
// purge that the end of the process cut short runs at the next read-write open.
inline constexpr std::string_view purgePendingKey = "purge_pending";

// Integer ids written into a statement text, separated by commas.
template <typename Range> std::string idList(const Range& ids) {
    std::string out;
    for (auto id : ids) {
        if (!out.empty())
            out += ',';
        out += std::to_string(static_cast<long long>(id));
    }
    return out;
}

// A column holding a JSON array of texts; NULL, other JSON or an array with a non-text element
// reads as empty.
inline std::vector<std::string> stringArray(const std::optional<std::string>& text) {
    if (!text)
        return {};
    nlohmann::json json = nlohmann::json::parse(*text, nullptr, false);
    if (!json.is_array())
        return {};
    std::vector<std::string> out;
    for (const auto& item : json) {
        if (!item.is_string())
            return {};
        out.push_back(item.get<std::string>());
    }
    return out;
}

} // namespace kivro::storesql
