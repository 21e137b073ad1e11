// Reading captured text back: full-text and sentence-vector search, timelines, summaries.
#include "KivroCore/Memory/Recall/StoreRecall.h"

#include "KivroCore/Memory/Store/MemoryStore.h"
#include "KivroCore/Memory/Store/MemoryStoreSQL.h"
#include "KivroCore/Text/Unicode.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <limits>
#include <unordered_map>

namespace kivro {

namespace {

bool isAlphanumeric(UChar32 c) {
    return (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
}

} // namespace

std::string StoreRecall::ftsQuery(std::string_view text) {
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

std::vector<MemoryHit> StoreRecall::search(std::string_view text, int limit, std::optional<TimePoint> since) {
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

std::vector<MemoryHit> StoreRecall::filteredSearch(std::string_view text,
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

std::vector<MemoryHit> StoreRecall::rankedSearch(const std::string& query, const std::string& filters,
                                                 std::vector<sqlite::Value> filterValues, bool joinSegments,
                                                 int limit, int snippetTokens) {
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
    std::unique_lock<std::mutex> guard =
        m_store.readOnly() ? lock() : std::unique_lock<std::mutex>(m_searchLock);
    if (!m_store.readOnly() && !m_searchDB)
        m_searchDB = openSideConnection(storesql::searchCacheKiB);
    const sqlite::Connection& db = m_store.readOnly() ? connection() : m_searchDB;
    std::vector<MemoryHit> out;
    storesql::inTransaction(
        db, [&] { out = rankedSearch(db, values, query, filters, joinSegments, snippetTokens); });
    return out;
}

std::vector<MemoryHit> StoreRecall::rankedSearch(const sqlite::Connection& db,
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
            : hasTimeIndex()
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
    std::unordered_map<std::int64_t, MemoryHit> byID;
    while (statement.step()) {
        MemoryHit hit = searchRow(statement);
        byID.emplace(hit.chunkID, std::move(hit));
    }
    std::vector<MemoryHit> out;
    for (std::int64_t id : ranked)
        if (auto it = byID.find(id); it != byID.end())
            out.push_back(std::move(it->second));
    return out;
}

std::vector<MemoryHit> StoreRecall::chunks(TimePoint from, TimePoint to, int limit) {
    auto guard = lock();
    auto statement = prepare(std::string("SELECT ") + std::string(storesql::hitColumns) +
                                 " FROM chunks c JOIN segments s ON s.id = c.segment_id "
                                 "WHERE c.ts >= ? AND c.ts < ? ORDER BY c.ts DESC LIMIT ?",
                             {dates::unixSeconds(from), dates::unixSeconds(to), std::int64_t(limit)});
    return readHits(statement);
}

std::vector<MemoryHit> StoreRecall::chunks(TimePoint since, int limit) {
    auto guard = lock();
    auto statement = prepare(std::string("SELECT ") + std::string(storesql::hitColumns) +
                                 " FROM chunks c JOIN segments s ON s.id = c.segment_id "
                                 "WHERE c.ts > ? ORDER BY c.ts ASC LIMIT ?",
                             {dates::unixSeconds(since), std::int64_t(limit)});
    return readHits(statement);
}

std::vector<MemoryHit> StoreRecall::chunks(const ChunkCursor& after, int limit) {
    if (!after.id)
        return chunks(after.ts, limit);
    auto guard = lock();
    auto statement = prepare(std::string("SELECT ") + std::string(storesql::hitColumns) +
                                 " FROM chunks c JOIN segments s ON s.id = c.segment_id "
                                 "WHERE (c.ts, c.id) > (?, ?) ORDER BY c.ts ASC, c.id ASC LIMIT ?",
                             {dates::unixSeconds(after.ts), *after.id, std::int64_t(limit)});
    return readHits(statement);
}

std::vector<StoreRecall::Place> StoreRecall::recentPlaces(TimePoint since, int limit) {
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

std::optional<TimePoint> StoreRecall::firstCapture() {
    auto guard = lock();
    auto statement = prepare("SELECT min(ts) FROM chunks");
    std::optional<TimePoint> out;
    while (statement.step())
        if (!statement.isNull(0) && !out)
            out = dates::fromUnixSeconds(statement.real(0));
    return out;
}

std::vector<SegmentSummary> StoreRecall::segments(TimePoint from, TimePoint to, int excerptChars, int limit) {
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

std::vector<MemoryActivity> StoreRecall::activity(TimePoint from, TimePoint to, int excerptChars, int limit) {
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

std::vector<MemoryHit> StoreRecall::hits(std::span<const std::int64_t> chunkIDs) {
    if (chunkIDs.empty())
        return {};
    std::unordered_map<std::int64_t, MemoryHit> byID;
    {
        auto guard = lock();
        auto statement = prepare(std::string("SELECT ") + std::string(storesql::hitColumns) +
                                 " FROM chunks c JOIN segments s ON s.id = c.segment_id WHERE c.id IN (" +
                                 storesql::idList(chunkIDs) + ")");
        for (MemoryHit& hit : readHits(statement))
            byID.emplace(hit.chunkID, std::move(hit));
    }
    std::vector<MemoryHit> out;
    for (std::int64_t id : chunkIDs)
        if (auto it = byID.find(id); it != byID.end())
            out.push_back(it->second);
    return out;
}

void StoreRecall::setVector(VectorKind kind, std::int64_t ref, std::span<const float> vector) {
    std::vector<float> unit = VectorMath::normalized(vector);
    std::string blob = VectorMath::encode(unit);
    auto guard = lock();
    prepare("INSERT OR REPLACE INTO vectors(kind, ref, vec) VALUES (?, ?, ?)",
            {std::string(toString(kind)), ref, sqlite::Blob{blob.data(), blob.size()}})
        .run();
    // Still under the store lock, so no load of the table can slip in between and be missed.
    std::lock_guard cacheLock(vectorCache().mutex());
    vectorCache().put(kind, ref, unit);
}

void StoreRecall::dropVectors(VectorKind kind) {
    auto guard = lock();
    prepare("DELETE FROM vectors WHERE kind = ?", {std::string(toString(kind))}).run();
    std::lock_guard cacheLock(vectorCache().mutex());
    vectorCache().invalidate();
}

std::vector<StoreRecall::ChunkText> StoreRecall::chunksNeedingVectors(int limit) {
    auto guard = lock();
    auto statement =
        prepare("SELECT c.id, c.text FROM chunks c WHERE length(c.text) >= 20 AND NOT EXISTS "
                "(SELECT 1 FROM vectors v WHERE v.kind = 'chunk' AND v.ref = c.id) ORDER BY c.id LIMIT ?",
                {std::int64_t(limit)});
    std::vector<ChunkText> out;
    while (statement.step())
        out.push_back({statement.int64(0), statement.text(1)});
    return out;
}

void StoreRecall::deleteOrphanChunkVectors(const sqlite::Connection& reader) {
    // Read in steps over the (kind, ref) key, each its own short read, so the write-ahead log is
    // never held back for long. Chunk ids are never reused, so a vector found orphaned stays so.
    constexpr std::int64_t refsPerStep = 16384;
    std::vector<std::int64_t> orphans;
    for (std::int64_t from = std::numeric_limits<std::int64_t>::min();;) {
        auto rows = reader.prepare("SELECT ref, EXISTS (SELECT 1 FROM chunks c WHERE c.id = vectors.ref) "
                                   "FROM vectors WHERE kind = 'chunk' AND ref > ? ORDER BY ref LIMIT ?",
                                   {from, refsPerStep});
        std::int64_t read = 0;
        while (rows.step()) {
            ++read;
            from = rows.int64(0);
            if (rows.int64(1) == 0)
                orphans.push_back(from);
        }
        if (read < refsPerStep)
            break;
    }
    // Even with nothing to delete: loading starts with a write, so a read-only store says so here.
    auto guard = lock();
    prepare("DELETE FROM vectors WHERE kind = 'chunk' AND ref IN (" + storesql::idList(orphans) +
            ") AND NOT EXISTS (SELECT 1 FROM chunks c WHERE c.id = vectors.ref)")
        .run();
}

std::optional<VectorCache::Snapshot> StoreRecall::loadVectorCache() {
    // A step's rows are read into a small buffer holding no lock, then appended under the cache's
    // lock, which a capture never waits for and a write of a vector holds only to append one.
    constexpr int rowsPerStep = 128;
    VectorCache::Ticket ticket = 0;
    {
        std::unique_lock cacheLock(vectorCache().mutex());
        vectorCache().loadEnded().wait(cacheLock, [&] { return !vectorCache().isLoading(); });
        if (auto snapshot = vectorCache().snapshot())
            return snapshot;
        ticket = vectorCache().beginLoad();
    }
    try {
        sqlite::Connection reader = openSideConnection();
        deleteOrphanChunkVectors(reader);
        struct Row {
            VectorKind kind;
            std::int64_t ref;
            std::size_t offset;
            std::size_t length;
        };
        std::vector<Row> rows;
        std::vector<float> floats;
        std::int64_t after = std::numeric_limits<std::int64_t>::min();
        while (true) {
            rows.clear();
            floats.clear();
            {
                auto statement = reader.prepare(
                    "SELECT rowid, kind, ref, vec FROM vectors WHERE rowid > ? ORDER BY rowid LIMIT ?",
                    {after, std::int64_t(rowsPerStep)});
                while (statement.step()) {
                    after = statement.int64(0);
                    const auto offset = floats.size();
                    const std::vector<float> vec = VectorMath::decode(statement.blob(3));
                    floats.insert(floats.end(), vec.begin(), vec.end());
                    rows.push_back({vectorKindFromString(statement.text(1)).value_or(VectorKind::chunk),
                                    statement.int64(2), offset, floats.size() - offset});
                }
            }
            std::lock_guard cacheLock(vectorCache().mutex());
            if (!vectorCache().isCurrent(ticket))
                return std::nullopt; // dropped meanwhile: start again
            for (const Row& row : rows)
                vectorCache().appendLoaded(row.kind, row.ref,
                                           std::span<const float>(floats.data() + row.offset, row.length));
            if (rows.size() < static_cast<std::size_t>(rowsPerStep)) {
                vectorCache().finishLoad();
                return vectorCache().snapshot();
            }
        }
    } catch (...) {
        std::lock_guard cacheLock(vectorCache().mutex());
        if (vectorCache().isCurrent(ticket))
            vectorCache().invalidate();
        throw;
    }
}

std::vector<VectorHit> StoreRecall::nearest(std::span<const float> query, const std::set<VectorKind>& kinds,
                                            int limit, float minScore) {
    std::vector<float> unit = VectorMath::normalized(query);
    std::optional<VectorCache::Snapshot> snapshot;
    {
        std::lock_guard cacheLock(vectorCache().mutex());
        snapshot = vectorCache().snapshot();
    }
    while (!snapshot)
        snapshot = loadVectorCache();
    bool wanted[4] = {kinds.contains(VectorKind::chunk), kinds.contains(VectorKind::entity),
                      kinds.contains(VectorKind::todo), kinds.contains(VectorKind::digest)};
    std::vector<VectorHit> hits;
    snapshot->forEach([&](VectorKind kind, std::int64_t ref, std::span<const float> vec) {
        if (!wanted[static_cast<int>(kind)])
            return;
        float score = VectorMath::dot(unit, vec);
        if (score >= minScore)
            hits.push_back({kind, ref, score});
    });
    std::stable_sort(hits.begin(), hits.end(),
                     [](const VectorHit& a, const VectorHit& b) { return a.score > b.score; });
    if (limit >= 0 && hits.size() > static_cast<std::size_t>(limit))
        hits.resize(static_cast<std::size_t>(limit));
    return hits;
}

} // namespace kivro
