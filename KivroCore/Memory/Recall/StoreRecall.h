#pragma once

#include "KivroCore/Memory/MemoryHit.h"
#include "KivroCore/Memory/Recall/MemoryActivity.h"
#include "KivroCore/Memory/Recall/SegmentSummary.h"
#include "KivroCore/Memory/Recall/VectorCache.h"
#include "KivroCore/Memory/Recall/VectorMath.h"
#include "KivroCore/Memory/Store/ChunkCursor.h"
#include "KivroCore/Memory/Store/StorePart.h"
#include "KivroCore/Support/Dates.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kivro {

// Reading captured text back from the memory store: full-text search, the nearest sentence vectors
// (and keeping those vectors), timelines of chunks, places and segment summaries. Got from
// MemoryStore::recall().
//
// The full-text searches of a store that writes read through a connection of their own, and the
// load of the vector cache through another one, so neither waits for the store's lock.
class StoreRecall final : public StorePart {
public:
    struct Place {
        std::string app;
        std::optional<std::string> domain;
        std::optional<std::string> chat;
        int segments = 0;
        bool operator==(const Place&) const = default;
    };

    struct ChunkText {
        std::int64_t id = 0;
        std::string text;
        bool operator==(const ChunkText&) const = default;
    };

    // ---- full-text search ----
    // Best and newest first; a text without a usable word finds nothing.
    std::vector<MemoryHit> search(std::string_view text, int limit,
                                  std::optional<TimePoint> since = std::nullopt);
    // The search of the MCP tools: also by app (name or bundle) and person (sender or chat), both
    // matched as parts of the text, and before `until`.
    std::vector<MemoryHit> filteredSearch(std::string_view text, const std::optional<std::string>& app,
                                          const std::optional<std::string>& person,
                                          std::optional<TimePoint> since, std::optional<TimePoint> until,
                                          int limit);
    // Typed words as an FTS5 query: at most 8 lower-cased words of 2 or more characters, each a
    // quoted prefix term. Nothing but letters, marks and digits gets through.
    static std::string ftsQuery(std::string_view text);

    // ---- timelines ----
    // from <= time < to, newest first.
    std::vector<MemoryHit> chunks(TimePoint from, TimePoint to, int limit);
    // Strictly after `since`, oldest first.
    std::vector<MemoryHit> chunks(TimePoint since, int limit);
    // The chunks after a cursor in (time, id) order: with an id, those sharing the cursor's time
    // and having a greater id come first; without one, strictly later ones only.
    std::vector<MemoryHit> chunks(const ChunkCursor& after, int limit);
    // One hit per id that names a chunk, in the order of the ids.
    std::vector<MemoryHit> hits(std::span<const std::int64_t> chunkIDs);
    std::vector<Place> recentPlaces(TimePoint since, int limit);
    std::optional<TimePoint> firstCapture();
    std::vector<SegmentSummary> segments(TimePoint from, TimePoint to, int excerptChars, int limit);
    std::vector<MemoryActivity> activity(TimePoint from, TimePoint to, int excerptChars, int limit);

    // ---- sentence vectors ----
    void setVector(VectorKind kind, std::int64_t ref, std::span<const float> vector);
    std::vector<ChunkText> chunksNeedingVectors(int limit);
    // Every stored vector of one kind, for when the embedder that made them changes.
    void dropVectors(VectorKind kind);
    std::vector<VectorHit> nearest(std::span<const float> query, const std::set<VectorKind>& kinds, int limit,
                                   float minScore);

private:
    friend class MemoryStore;
    explicit StoreRecall(MemoryStore& store) : StorePart(store) {}

    // Full-text matches of `query` that pass `filters` (SQL over chunks c and, when `joinSegments`
    // is set, segments s, with their values), ranked by relevance and age,
    // with snippets of `snippetTokens` tokens.
    std::vector<MemoryHit> rankedSearch(const std::string& query, const std::string& filters,
                                        std::vector<sqlite::Value> filterValues, bool joinSegments, int limit,
                                        int snippetTokens);
    // Its two statements on `db`, with the values of the first.
    std::vector<MemoryHit> rankedSearch(const sqlite::Connection& db,
                                        const std::vector<sqlite::Value>& values, const std::string& query,
                                        const std::string& filters, bool joinSegments, int snippetTokens);
    // Deletes the vectors of chunks that are gone (found through `reader`, in steps, holding no
    // lock; the delete itself holds the store lock).
    void deleteOrphanChunkVectors(const sqlite::Connection& reader);
    // Fills the vector cache from the table in steps read through a side connection, so the store
    // lock is held only for the delete of orphaned vectors; absent when the cache was dropped
    // meanwhile.
    std::optional<VectorCache::Snapshot> loadVectorCache();

    // The connection searches read through when the store writes, opened at the first search.
    std::mutex m_searchLock;
    sqlite::Connection m_searchDB;
};

} // namespace kivro
