// Sentence vectors: storing, the in-memory cache and the nearest search.
#include "KivroCore/Memory/MemoryStore.h"

#include "KivroCore/Memory/MemoryStoreSQL.h"

#include <algorithm>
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
    invalidateVectorCache();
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

std::vector<VectorHit> MemoryStore::nearest(std::span<const float> query, const std::set<VectorKind>& kinds,
                                            int limit, float minScore) {
    std::vector<float> unit = VectorMath::normalized(query);
    std::optional<VectorCache::Snapshot> snapshot;
    {
        std::lock_guard cacheLock(m_vectorCache.mutex());
        snapshot = m_vectorCache.snapshot();
    }
    if (!snapshot) {
        auto guard = lock();
        std::lock_guard cacheLock(m_vectorCache.mutex());
        snapshot = m_vectorCache.snapshot();
        if (!snapshot) {
            deleteOrphanChunkVectors();
            std::vector<VectorCache::Entry> entries;
            auto statement = prepare("SELECT kind, ref, vec FROM vectors");
            while (statement.step())
                entries.push_back({vectorKindFromString(statement.text(0)).value_or(VectorKind::chunk),
                                   statement.int64(1), VectorMath::decode(statement.blob(2))});
            m_vectorCache.load(std::move(entries));
            snapshot = m_vectorCache.snapshot();
        }
    }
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
