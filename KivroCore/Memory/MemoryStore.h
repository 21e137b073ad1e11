#pragma once

#include "KivroCore/Memory/DayDigest.h"
#include "KivroCore/Memory/EntityGraph.h"
#include "KivroCore/Memory/MemoryActivity.h"
#include "KivroCore/Memory/MemoryHit.h"
#include "KivroCore/Memory/MemoryTodo.h"
#include "KivroCore/Memory/SQLite.h"
#include "KivroCore/Memory/SegmentSummary.h"
#include "KivroCore/Memory/StoreError.h"
#include "KivroCore/Memory/VectorCache.h"
#include "KivroCore/Memory/VectorMath.h"
#include "KivroCore/Support/Dates.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

namespace kivro {

// The one handle on the memory database "memory.sqlite": captured text with full-text search, to-do
// rows, the entity graph, day digests, sentence vectors and a small state table.
//
// Any thread may call it: every public operation holds the store's lock for its whole run (the lock
// is not re-entrant; where both are held it is taken before the vector cache's lock), except the
// full-text searches of a store that writes, which read through a connection of their own, and
// the load of the vector cache, which reads through another one. The app opens
// the file read-write and migrates it; the MCP command opens it read-only and never writes.
// Every failing statement throws StoreError with SQLite's message; the connection stays usable.
class MemoryStore final {
public:
    using StoreError = kivro::StoreError;
    using Hit = MemoryHit;
    using Clock = std::function<TimePoint()>;

    static constexpr int schemaVersion = 6;

    struct NewChunk {
        TimePoint ts;
        std::string kind; // "message", "mail" or "text"
        std::optional<std::string> sender;
        bool fromMe = false;
        std::string text;
    };

    struct Stats {
        int chunks = 0;
        int segments = 0;
        std::int64_t bytes = 0;
        bool operator==(const Stats&) const = default;
    };

    struct Place {
        std::string app;
        std::optional<std::string> domain;
        std::optional<std::string> chat;
        int segments = 0;
        bool operator==(const Place&) const = default;
    };

    struct InboxItem {
        std::int64_t id = 0;
        std::string json;
        bool operator==(const InboxItem&) const = default;
    };

    // Where a reader of captured text stopped: the capture time of the last chunk it read and, when
    // known, that chunk's id. Chunks may share a capture time, so the time alone cannot say which
    // of them were read.
    struct ChunkCursor {
        TimePoint ts;
        std::optional<std::int64_t> id;
        bool operator==(const ChunkCursor&) const = default;
    };

    struct ChunkText {
        std::int64_t id = 0;
        std::string text;
        bool operator==(const ChunkText&) const = default;
    };

    // Opens the file (read-write: creating its folder 0700 and the file 0600, then migrating it to
    // the current schema; read-only: an existing file only, unchanged). Throws StoreError::open when
    // SQLite cannot open the file or it is not a database, StoreError::sql when a migration step
    // fails, files::FileError when the folder cannot be created. `clock` defaults to the system's.
    MemoryStore(const std::filesystem::path& url, bool readOnly, Clock clock = {});
    ~MemoryStore();
    MemoryStore(const MemoryStore&) = delete;
    MemoryStore& operator=(const MemoryStore&) = delete;

    bool readOnly() const { return m_readOnly; }
    const std::filesystem::path& url() const { return m_url; }

    // Statement routines. They take no lock: callers of the public operations hold it already, and
    // tests may call them on a store no other thread uses.
    void exec(std::string_view sql);
    sqlite::Statement prepare(std::string_view sql, std::span<const sqlite::Value> values = {});
    sqlite::Statement prepare(std::string_view sql, std::initializer_list<sqlite::Value> values) {
        return prepare(sql, std::span<const sqlite::Value>(values.begin(), values.size()));
    }
    // Column 0 of the first row as an integer, 0 without rows.
    std::int64_t scalarInt(std::string_view sql);

    // Runs `work` as one transaction, holding the store's lock throughout: what the store's
    // operations called from it (on this thread) write reaches the disk once, at its end, instead of
    // once per call. What `work` throws rolls all of it back and is thrown on. Once SQLite has rolled
    // the transaction back by itself (a full disk, an I/O error), every later call inside throws, so
    // nothing after that is written on its own. Operations with a transaction of their own
    // (captures, forgets, merges) fail inside it; vectors do not belong in it, as their cache would
    // keep one whose row was rolled back.
    void batch(const std::function<void()>& work);

    // ---- captured text ----
    std::int64_t beginSegment(std::string_view appBundle, std::string_view appName, std::string_view window,
                              const std::optional<std::string>& url, const std::optional<std::string>& chat,
                              TimePoint at);
    // All or nothing, in one transaction; moves the segment's end forward.
    void addChunks(std::int64_t segment, std::span<const NewChunk> chunks);
    // Full-text search, best and newest first; a text without a usable word finds nothing.
    std::vector<Hit> search(std::string_view text, int limit, std::optional<TimePoint> since = std::nullopt);
    // Typed words as an FTS5 query: at most 8 lower-cased words of 2 or more characters, each a
    // quoted prefix term. Nothing but letters, marks and digits gets through.
    static std::string ftsQuery(std::string_view text);
    // from <= time < to, newest first.
    std::vector<Hit> chunks(TimePoint from, TimePoint to, int limit);
    // Strictly after `since`, oldest first.
    std::vector<Hit> chunks(TimePoint since, int limit);
    // The chunks after a cursor in (time, id) order: with an id, those sharing the cursor's time
    // and having a greater id come first; without one, strictly later ones only.
    std::vector<Hit> chunks(const ChunkCursor& after, int limit);
    std::vector<Place> recentPlaces(TimePoint since, int limit);
    std::optional<TimePoint> firstCapture();
    Stats stats();

    // Forgetting. The chunks and their vectors go at once, in one transaction; the forgotten text
    // then leaves the full-text index, the file's free space and its write-ahead log in a purge that
    // a worker thread runs in short steps, one purge for forgets that come close together.
    // waitForPurge() returns once every forget made before it has been purged (or the purge
    // failed; the next open of the file tries again). forgetAll() compacts the file before it
    // returns.
    void forget(TimePoint from, TimePoint to);
    void forgetAll();
    void forgetApp(std::string_view appBundle);
    void forgetSegment(std::int64_t segment);
    void waitForPurge();

    // ---- day digests ----
    std::vector<SegmentSummary> segments(TimePoint from, TimePoint to, int excerptChars, int limit);
    void upsertDigest(const DayDigest& digest);
    std::vector<DayDigest> digests(std::string_view sinceDay);
    bool hasDigest(std::string_view day);

    // ---- to-dos and state ----
    std::vector<MemoryTodo> todos(std::span<const MemoryTodo::Status> statuses, int limit);
    // The to-do with that id, whatever its status or age; nothing when there is none.
    std::optional<MemoryTodo> todo(std::int64_t id);
    // Earliest due first, then confirmed, then more confident, then latest evidence: the order the
    // to-do list shows, applied before the limit.
    std::vector<MemoryTodo> todosByDue(std::span<const MemoryTodo::Status> statuses, int limit);
    std::int64_t insertTodo(const MemoryTodo& todo, std::span<const std::int64_t> evidence);
    void updateTodo(const MemoryTodo& todo);
    void addEvidence(std::int64_t todo, std::span<const std::int64_t> chunks, TimePoint at);
    std::vector<Hit> evidence(std::int64_t todo);
    std::optional<std::string> state(std::string_view key);
    void setState(std::string_view key, std::string_view value);
    // A cursor kept in the state table: the time as decimal seconds since 1970 under `key` (the
    // shortest text that reads back to the same double), the id under `key` + "ID". Absent when
    // the time is missing or not a number; an id that is missing or unreadable is left absent.
    std::optional<ChunkCursor> cursor(std::string_view key);
    // Writes the time, then the id (or removes a stale id), so a failure in between can only make
    // a reader see chunks again, never skip them.
    void setCursor(std::string_view key, const ChunkCursor& cursor);
    static std::string decimalSeconds(TimePoint t);
    static std::optional<double> parseDecimal(std::string_view text);

    // ---- entity graph ----
    std::optional<std::int64_t> upsertEntity(EntityType type, std::string_view name,
                                             std::span<const std::string> aliases,
                                             std::span<const EntityIdentifier> identifiers,
                                             const std::optional<std::string>& role,
                                             const std::optional<std::string>& org,
                                             const std::optional<std::string>& scope, TimePoint at);
    void addMention(std::int64_t entity, std::int64_t chunk, std::string_view role, TimePoint at,
                    std::string_view app);
    void addRelation(std::int64_t a, std::int64_t b, std::string_view kind,
                     std::optional<std::int64_t> evidence);
    void addFact(std::int64_t entity, std::string_view key, std::string_view value,
                 std::optional<std::int64_t> evidence, double confidence);
    std::optional<EntitySummary> findEntity(std::string_view name, std::optional<EntityType> type);
    std::vector<EntitySummary> entities(EntityType type, std::string_view matching, bool everyone, int limit);
    std::optional<EntityDetail> entityDetail(std::int64_t id);
    void updateEntity(std::int64_t id, const std::optional<std::string>& name,
                      const std::optional<std::string>& role, const std::optional<std::string>& org,
                      const std::optional<std::string>& notes, std::optional<bool> pinned,
                      std::optional<bool> hidden);
    void forgetEntity(std::int64_t id);
    void addToEntityInbox(std::string_view json, TimePoint at);
    std::vector<InboxItem> takeEntityInbox(int limit);
    void removeFromEntityInbox(std::span<const std::int64_t> ids);

    // ---- merges ----
    std::vector<MergeSuggestion> mergeSuggestions(int limit);
    std::int64_t merge(std::int64_t keep, std::int64_t remove);
    void undoMerge(std::int64_t logId);
    void rejectMerge(std::int64_t a, std::int64_t b);

    // ---- vectors ----
    void setVector(VectorKind kind, std::int64_t ref, std::span<const float> vector);
    std::vector<ChunkText> chunksNeedingVectors(int limit);
    // Every stored vector of one kind, for when the embedder that made them changes.
    void dropVectors(VectorKind kind);
    std::vector<VectorHit> nearest(std::span<const float> query, const std::set<VectorKind>& kinds, int limit,
                                   float minScore);
    // One hit per id that names a chunk, in the order of the ids.
    std::vector<Hit> hits(std::span<const std::int64_t> chunkIDs);

    // ---- queries of the MCP tools ----
    std::vector<Hit> filteredSearch(std::string_view text, const std::optional<std::string>& app,
                                    const std::optional<std::string>& person, std::optional<TimePoint> since,
                                    std::optional<TimePoint> until, int limit);
    std::vector<MemoryDigestPart> digestParts(std::string_view day);
    std::vector<MemoryActivity> activity(TimePoint from, TimePoint to, int excerptChars, int limit);
    bool hasTable(std::string_view name);

private:
    std::unique_lock<std::mutex> lock() {
        if (m_batchThread.load(std::memory_order_acquire) == std::this_thread::get_id()) {
            checkBatchOpen(); // the batch holds the lock already
            return {};
        }
        m_waiting.fetch_add(1, std::memory_order_acq_rel);
        std::unique_lock<std::mutex> guard(m_lock);
        m_waiting.fetch_sub(1, std::memory_order_acq_rel);
        return guard;
    }
    // The lock for one step of a long job that runs in steps. The mutex is not fair: on a busy
    // machine a thread woken to take it is often not running yet when the job takes it again, and
    // a capture or search could wait out step after step. So a step goes only once no other
    // caller waits for the lock (for at most a second, so the job still ends).
    std::unique_lock<std::mutex> stepLock();
    // Throws once the open batch's transaction has ended.
    void checkBatchOpen() const;
    TimePoint now() const;
    void migrate();
    // Deletes the chunks that `where` (SQL over chunks, with `values`) selects, their vectors and
    // then the segments that `segments` selects, in one transaction, and asks for a purge.
    void forgetChunks(const std::string& where, const std::vector<sqlite::Value>& values,
                      const std::string& segments, const std::vector<sqlite::Value>& segmentValues);
    void requestPurge();
    void runPurger();
    // Makes deleted text unreadable in the file: merges the full-text index so deleted terms go,
    // gives free pages back and empties the write-ahead log. Takes the store lock step by step.
    void purgeDeletedText();
    // Copies the write-ahead log into the file and empties it, through `side`, a connection that
    // waits for no reader; tryEmptyLog() makes one attempt, false when a reader held it back.
    void emptyLog(const sqlite::Connection& side);
    bool tryEmptyLog(const sqlite::Connection& side);
    void stopPurger();
    // Another connection to the file, for reads and checkpoints that need not hold the store
    // lock: the write-ahead log lets it read while the store's own connection writes. Its page
    // cache is small, as it reads each page once.
    sqlite::Connection openSideConnection(int cacheKiB = 256) const;
    // Deletes the vectors of chunks that are gone (found through `reader`, in steps, holding no
    // lock; the delete itself holds the store lock).
    void deleteOrphanChunkVectors(const sqlite::Connection& reader);
    // Fills the vector cache from the table in steps read through a side connection, so the store
    // lock is held only for the delete of orphaned vectors; absent when the cache was dropped
    // meanwhile.
    std::optional<VectorCache::Snapshot> loadVectorCache();
    std::vector<Hit> readHits(sqlite::Statement& statement);
    // Full-text matches of `query` that pass `filters` (SQL over chunks c and, when `joinSegments`
    // is set, segments s, with their values), ranked by relevance and age,
    // with snippets of `snippetTokens` tokens.
    std::vector<Hit> rankedSearch(const std::string& query, const std::string& filters,
                                  std::vector<sqlite::Value> filterValues, bool joinSegments, int limit,
                                  int snippetTokens);
    // Its two statements on `db`, with the values of the first.
    std::vector<Hit> rankedSearch(const sqlite::Connection& db, const std::vector<sqlite::Value>& values,
                                  const std::string& query, const std::string& filters, bool joinSegments,
                                  int snippetTokens);
    std::optional<EntitySummary> summaryByID(std::int64_t id, bool skipForgotten, double cutoff);
    std::vector<std::int64_t> evidenceList(std::int64_t todo);
    std::vector<MemoryTodo> readTodos(sqlite::Statement& statement);

    static Hit hitRow(const sqlite::Statement& row);
    static Hit searchRow(const sqlite::Statement& row);
    static EntitySummary summaryRow(const sqlite::Statement& row);

    std::filesystem::path m_url;
    Clock m_clock;
    sqlite::Connection m_db;
    std::mutex m_lock;
    std::atomic<int> m_waiting = 0;             // callers of lock() not holding it yet
    std::atomic<std::thread::id> m_batchThread; // the thread running a batch, if one runs
    bool m_readOnly = false;
    // The file has the (id, ts) index: an older one that a reader meets has not.
    bool m_hasTimeIndex = false;
    VectorCache m_vectorCache;
    // The connection searches read through when the store writes, opened at the first search.
    std::mutex m_searchLock;
    sqlite::Connection m_searchDB;

    std::mutex m_purgeLock;
    std::condition_variable m_purgeChanged;
    std::uint64_t m_purgesAsked = 0; // forgets so far
    std::uint64_t m_purgesDone = 0;  // forgets whose purge has run
    bool m_purgeUrgent = false;
    bool m_stopping = false;
    std::thread m_purger;
};

} // namespace kivro
