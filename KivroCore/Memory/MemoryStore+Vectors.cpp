// Sentence vectors: storing, the in-memory cache and the nearest search.
#include "KivroCore/Memory/MemoryStore.h"

#include "KivroCore/Memory/MemoryStoreSQL.h"

#include <algorithm>
#include <limits>
#include <unordered_map>

namespace kivro {

void MemoryStore::setVector(VectorKind kind, std::int64_t ref, std::span<const float> vector) {
    std::vector<float> unit = VectorMath::normalized(vector);
    std::string blob = VectorMath::encode(unit);
    auto guard = lock();
    prepare("INSERT OR REPLACE INTO vectors(kind, ref, vec) VALUES (?, ?, ?)",
            {std::string(toString(kind)), ref, sqlite::Blob{blob.data(), blob.size()}})
        .run();
    // Still under the store lock, so no load of the table can slip in between and be missed.
    std::lock_guard cacheLock(m_vectorCache.mutex());
    m_vectorCache.put(kind, ref, unit);
}

void MemoryStore::dropVectors(VectorKind kind) {
    auto guard = lock();
    prepare("DELETE FROM vectors WHERE kind = ?", {std::string(toString(kind))}).run();
    std::lock_guard cacheLock(m_vectorCache.mutex());
    m_vectorCache.invalidate();
}

std::vector<MemoryStore::ChunkText> MemoryStore::chunksNeedingVectors(int limit) {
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

std::optional<VectorCache::Snapshot> MemoryStore::loadVectorCache() {
    // A step's rows are read into a small buffer holding no lock, then appended under the cache's
    // lock, which a capture never waits for and a write of a vector holds only to append one.
    constexpr int rowsPerStep = 128;
    VectorCache::Ticket ticket = 0;
    {
        std::unique_lock cacheLock(m_vectorCache.mutex());
        m_vectorCache.loadEnded().wait(cacheLock, [&] { return !m_vectorCache.isLoading(); });
        if (auto snapshot = m_vectorCache.snapshot())
            return snapshot;
        ticket = m_vectorCache.beginLoad();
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
            std::lock_guard cacheLock(m_vectorCache.mutex());
            if (!m_vectorCache.isCurrent(ticket))
                return std::nullopt; // dropped meanwhile: start again
            for (const Row& row : rows)
                m_vectorCache.appendLoaded(row.kind, row.ref,
                                           std::span<const float>(floats.data() + row.offset, row.length));
            if (rows.size() < static_cast<std::size_t>(rowsPerStep)) {
                m_vectorCache.finishLoad();
                return m_vectorCache.snapshot();
            }
        }
    } catch (...) {
        std::lock_guard cacheLock(m_vectorCache.mutex());
        if (m_vectorCache.isCurrent(ticket))
            m_vectorCache.invalidate();
        throw;
    }
}

std::vector<VectorHit> MemoryStore::nearest(std::span<const float> query, const std::set<VectorKind>& kinds,
                                            int limit, float minScore) {
    std::vector<float> unit = VectorMath::normalized(query);
    std::optional<VectorCache::Snapshot> snapshot;
    {
        std::lock_guard cacheLock(m_vectorCache.mutex());
        snapshot = m_vectorCache.snapshot();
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

std::vector<MemoryStore::Hit> MemoryStore::hits(std::span<const std::int64_t> chunkIDs) {
    if (chunkIDs.empty())
        return {};
    std::unordered_map<std::int64_t, Hit> byID;
    {
        auto guard = lock();
        auto statement = prepare(std::string("SELECT ") + std::string(storesql::hitColumns) +
                                 " FROM chunks c JOIN segments s ON s.id = c.segment_id WHERE c.id IN (" +
                                 storesql::idList(chunkIDs) + ")");
        for (Hit& hit : readHits(statement))
            byID.emplace(hit.chunkID, std::move(hit));
    }
    std::vector<Hit> out;
    for (std::int64_t id : chunkIDs)
        if (auto it = byID.find(id); it != byID.end())
            out.push_back(it->second);
    return out;
}

} // namespace kivro
