// Captured text: segments, chunks, full-text search and forgetting.
#include "KivroCore/Memory/MemoryStore.h"

#include "KivroCore/Memory/CaptureRules.h"
#include "KivroCore/Memory/MemoryStoreSQL.h"
#include "KivroCore/Text/Unicode.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <unordered_map>

namespace kivro {

namespace {

bool isAlphanumeric(UChar32 c) {
    return (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
}

} // namespace

std::string MemoryStore::ftsQuery(std::string_view text) {
    constexpr std::size_t maxTerms = 8;
    icu::UnicodeString lower = text::toUnicode(text);
    lower.toLower(icu::Locale::getRoot());
    std::string query;
    std::size_t terms = 0;
    icu::UnicodeString piece;
    auto flush = [&] {
        if (piece.isEmpty() || terms >= maxTerms)
            return;
        std::string word = text::toUtf8(piece);
        piece.remove();
        if (text::characterCount(word) < 2)
            return;
        if (!query.empty())
            query += ' ';
        query += '"';
        query += word;
        query += "\"*";
        ++terms;
    };
    for (int32_t i = 0; i < lower.length() && terms < maxTerms;) {
        UChar32 c = lower.char32At(i);
        if (isAlphanumeric(c))
            piece.append(c);
        else
            flush();
        i += U16_LENGTH(c);
    }
    flush();
    return query;
}

std::int64_t MemoryStore::beginSegment(std::string_view appBundle, std::string_view appName,
                                       std::string_view window, const std::optional<std::string>& url,
                                       const std::optional<std::string>& chat, TimePoint at) {
    std::optional<std::string> domain = CaptureRules::domain(url);
    double when = dates::unixSeconds(at);
    auto guard = lock();
    prepare("INSERT INTO segments(app_bundle, app_name, window, url_domain, url, chat, started, ended) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
            {std::string(appBundle), std::string(appName), std::string(window), sqlite::optional(domain),
             sqlite::optional(url), sqlite::optional(chat), when, when})
        .run();
    return m_db.lastInsertRowId();
}

void MemoryStore::addChunks(std::int64_t segment, std::span<const NewChunk> chunks) {
    if (chunks.empty())
        return;
    auto guard = lock();
    storesql::inTransaction(*this, [&] {
        auto insert = prepare(
            "INSERT INTO chunks(segment_id, ts, kind, sender, from_me, text) VALUES (?, ?, ?, ?, ?, ?)");
        std::optional<double> newest;
        for (const NewChunk& chunk : chunks) {
            double ts = dates::unixSeconds(chunk.ts);
            newest = newest ? std::max(*newest, ts) : ts;
            insert.reset();
            insert.bindAll(std::array<sqlite::Value, 6>{segment, ts, chunk.kind,
                                                        sqlite::optional(chunk.sender),
                                                        std::int64_t(chunk.fromMe ? 1 : 0), chunk.text});
            insert.run();
        }
        prepare("UPDATE segments SET ended = max(ended, ?) WHERE id = ?",
                {newest.value_or(dates::unixSeconds(now())), segment})
            .run();
    });
}

std::vector<MemoryStore::Hit> MemoryStore::rankedSearch(const std::string& query, const std::string& filters,
                                                        std::vector<sqlite::Value> filterValues,
                                                        bool joinSegments, int limit, int snippetTokens) {
    // Two statements in one read of the file. The first scores every match and keeps the best;
    // the second builds snippets for those rows only, in one pass of the full-text cursor over
    // their id range: a snippet costs far more than a score, and looking rows up one by one would
    // expand a prefix term again for each. CROSS JOIN keeps the full-text table the outer loop, so
    // each match's capture time comes from a rowid lookup in the same pass, in ascending id order.
    std::vector<sqlite::Value> values{dates::unixSeconds(now()), query};
    for (auto& value : filterValues)
        values.push_back(std::move(value));
    values.emplace_back(std::int64_t(limit));
    // A store that writes searches through a connection of its own: the write-ahead log gives it
    // what was committed, so no search waits for a capture, a forget's purge or a vector load.
    std::unique_lock<std::mutex> guard = m_readOnly ? lock() : std::unique_lock<std::mutex>(m_searchLock);
    if (!m_readOnly && !m_searchDB)
        m_searchDB = openSideConnection(storesql::searchCacheKiB);
    const sqlite::Connection& db = m_readOnly ? m_db : m_searchDB;
    std::vector<Hit> out;
    storesql::inTransaction(
        db, [&] { out = rankedSearch(db, values, query, filters, joinSegments, snippetTokens); });
    return out;
}

std::vector<MemoryStore::Hit> MemoryStore::rankedSearch(const sqlite::Connection& db,
                                                        const std::vector<sqlite::Value>& values,
                                                        const std::string& query, const std::string& filters,
                                                        bool joinSegments, int snippetTokens) {
    std::vector<std::int64_t> ranked;
    {
        // Without segment filters the ranking needs only each match's time, which the (id, ts)
        // index holds in far fewer pages than the chunk rows.
        std::string from =
            joinSegments ? "FROM chunks_fts CROSS JOIN chunks c ON c.id = chunks_fts.rowid "
                           "CROSS JOIN segments s ON s.id = c.segment_id "
            : m_hasTimeIndex
                ? "FROM chunks_fts CROSS JOIN chunks c INDEXED BY chunks_time ON c.id = chunks_fts.rowid "
                : "FROM chunks_fts CROSS JOIN chunks c ON c.id = chunks_fts.rowid ";
        auto statement =
            db.prepare("SELECT chunks_fts.rowid, bm25(chunks_fts) + (? - c.ts) / 2592000.0 AS score " + from +
                           "WHERE chunks_fts MATCH ?" + filters + " ORDER BY score LIMIT ?",
                       values);
        while (statement.step())
            ranked.push_back(statement.int64(0));
    }
    if (ranked.empty())
        return {};
    auto [low, high] = std::ranges::minmax(ranked);
    auto statement = db.prepare(
        "SELECT c.id, c.segment_id, s.app_name, s.window, s.chat, s.url_domain, c.sender, c.from_me, c.ts, "
        "snippet(chunks_fts, 0, '[', ']', '…', " +
            std::to_string(snippetTokens) +
            ") FROM chunks_fts CROSS JOIN chunks c ON c.id = chunks_fts.rowid "
            "CROSS JOIN segments s ON s.id = c.segment_id "
            "WHERE chunks_fts MATCH ? AND chunks_fts.rowid >= ? AND chunks_fts.rowid <= ? AND "
            "+chunks_fts.rowid IN (" +
            storesql::idList(ranked) + ")",
        {query, low, high});
    std::unordered_map<std::int64_t, Hit> byID;
    while (statement.step()) {
        Hit hit = searchRow(statement);
        byID.emplace(hit.chunkID, std::move(hit));
    }
    std::vector<Hit> out;
    for (std::int64_t id : ranked)
        if (auto it = byID.find(id); it != byID.end())
            out.push_back(std::move(it->second));
    return out;
}

std::vector<MemoryStore::Hit> MemoryStore::search(std::string_view text, int limit,
                                                  std::optional<TimePoint> since) {
    std::string query = ftsQuery(text);
    if (query.empty())
        return {};
    std::string filters;
    std::vector<sqlite::Value> values;
    if (since) {
        filters += " AND c.ts >= ?";
        values.emplace_back(dates::unixSeconds(*since));
    }
    return rankedSearch(query, filters, std::move(values), false, limit, 14);
}

std::vector<MemoryStore::Hit> MemoryStore::chunks(TimePoint from, TimePoint to, int limit) {
    auto guard = lock();
    auto statement = prepare(std::string("SELECT ") + std::string(storesql::hitColumns) +
                                 " FROM chunks c JOIN segments s ON s.id = c.segment_id "
                                 "WHERE c.ts >= ? AND c.ts < ? ORDER BY c.ts DESC LIMIT ?",
                             {dates::unixSeconds(from), dates::unixSeconds(to), std::int64_t(limit)});
    return readHits(statement);
}

std::vector<MemoryStore::Hit> MemoryStore::chunks(TimePoint since, int limit) {
    auto guard = lock();
    auto statement = prepare(std::string("SELECT ") + std::string(storesql::hitColumns) +
                                 " FROM chunks c JOIN segments s ON s.id = c.segment_id "
                                 "WHERE c.ts > ? ORDER BY c.ts ASC LIMIT ?",
                             {dates::unixSeconds(since), std::int64_t(limit)});
    return readHits(statement);
}

std::vector<MemoryStore::Hit> MemoryStore::chunks(const ChunkCursor& after, int limit) {
    if (!after.id)
        return chunks(after.ts, limit);
    auto guard = lock();
    auto statement = prepare(std::string("SELECT ") + std::string(storesql::hitColumns) +
                                 " FROM chunks c JOIN segments s ON s.id = c.segment_id "
                                 "WHERE (c.ts, c.id) > (?, ?) ORDER BY c.ts ASC, c.id ASC LIMIT ?",
                             {dates::unixSeconds(after.ts), *after.id, std::int64_t(limit)});
    return readHits(statement);
}

std::vector<MemoryStore::Place> MemoryStore::recentPlaces(TimePoint since, int limit) {
    auto guard = lock();
    auto statement =
        prepare("SELECT app_name, url_domain, chat, count(*) AS n FROM segments WHERE ended >= ? "
                "GROUP BY app_name, url_domain, chat ORDER BY n DESC LIMIT ?",
                {dates::unixSeconds(since), std::int64_t(limit)});
    std::vector<Place> out;
    while (statement.step())
        out.push_back(Place{statement.text(0), statement.optionalText(1), statement.optionalText(2),
                            static_cast<int>(statement.int64(3))});
    return out;
}

std::optional<TimePoint> MemoryStore::firstCapture() {
    auto guard = lock();
    auto statement = prepare("SELECT min(ts) FROM chunks");
    std::optional<TimePoint> out;
    while (statement.step())
        if (!statement.isNull(0) && !out)
            out = dates::fromUnixSeconds(statement.real(0));
    return out;
}

MemoryStore::Stats MemoryStore::stats() {
    auto guard = lock();
    std::int64_t pageCount = scalarInt("PRAGMA page_count");
    std::int64_t pageSize = scalarInt("PRAGMA page_size");
    Stats out;
    out.chunks = static_cast<int>(scalarInt("SELECT count(*) FROM chunks"));
    out.segments = static_cast<int>(scalarInt("SELECT count(*) FROM segments"));
    out.bytes = pageCount * pageSize;
    return out;
}

} // namespace kivro
