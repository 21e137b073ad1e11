#pragma once

#include "KivroCore/Memory/Capture/StoreCapture.h"
#include "KivroCore/Memory/Knowledge/StoreKnowledge.h"
#include "KivroCore/Memory/Recall/StoreRecall.h"
#include "KivroCore/Memory/Recall/VectorCache.h"
#include "KivroCore/Memory/Store/ChunkCursor.h"
#include "KivroCore/Memory/Store/SQLite.h"
#include "KivroCore/Memory/Store/StoreError.h"
#include "KivroCore/Support/Dates.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <thread>
#include <utility>
#include <vector>

struct sqlite3;

namespace kivro {

// The one handle on the memory database "memory.sqlite": captured text with full-text search, to-do
// rows, the entity graph, day digests, sentence vectors and a small state table.
//
// The store opens and migrates the file, holds its one connection and lock, keeps the state table
// and forgets; what it keeps is read and written through its topics, which share that connection
// and lock: capture() writes captured text, recall() reads it back (searches, timelines, vectors),
// knowledge() keeps what is learned from it (digests, to-dos, the entity graph, merges).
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
    using Clock = std::function<TimePoint()>;

    static constexpr int schemaVersion = 6;

    struct Stats {
        int chunks = 0;
        int segments = 0;
        std::int64_t bytes = 0;
        bool operator==(const Stats&) const = default;
    };

    // Opens the file (read-write: creating its folder 0700 and the file 0600, then migrating it to
    // the current schema; read-only: an existing file only, unchanged, and on a disk that is full or
    // read-only, where a reader cannot make the file's shared memory, as a snapshot that sees only
    // what the file itself holds, not its write-ahead log). Throws StoreError::open when
    // SQLite cannot open the file or it is not a database, StoreError::sql when a migration step
    // fails, files::FileError when the folder cannot be created. `clock` defaults to the system's.
    MemoryStore(const std::filesystem::path& url, bool readOnly, Clock clock = {});
    ~MemoryStore();
    MemoryStore(const MemoryStore&) = delete;

    // Whether `error`, met opening or migrating the file, says the file itself is damaged (torn,
    // zeroed, overwritten), as opposed to a disk that takes no writes: a new store may replace it.
    static bool isDamage(const StoreError& error);

    // What can go wrong with the file under an open store: it is damaged (a statement failed with
    // SQLITE_CORRUPT or SQLITE_NOTADB, or checkFile() found a fault), or another file took its place
    // at its path (a restore or a sync tool).
    enum class Trouble { damaged, replaced };
    using TroubleHandler = std::function<void(Trouble, const std::string& reason)>;
    // Told once, of the first trouble met, on the thread that met it (maybe holding the store's
    // lock: hand the work on); at once when it was met before. The read-write store looks for
    // another file at its path each time its lock is taken, and before it opens a connection of
    // its own there.
    void setOnTrouble(TroubleHandler handler);
    // Reads every page of the file for damage (PRAGMA quick_check) through a connection of its
    // own, holding no lock of the store's. The first fault found, or nothing for a sound file; a
    // fault is also told as trouble.
    std::optional<std::string> checkFile();
    // Runs checkFile() on a thread of its own, which close() and the destructor cut short; nothing
    // while a check runs.
    void checkInBackground();
    // Lets go of the file, for good: ends the check and the purge (an unfinished purge runs again
    // at the next open) and closes every connection, so another store may open the path. Where
    // another file took this one's place, what the write-ahead log holds is first copied into the
    // old file, so the log left at the path holds nothing the new file would read as its own.
    // Later calls fail.
    void close();
    // Moves the damaged file at `url` aside with its write-ahead log (to "memory.sqlite.damaged",
    // earlier copies moving on to ".1", ".2", ...), so that the next open starts a new store.
    // Where it went, or nothing when it could not be moved.
    static std::optional<std::filesystem::path> setAsideDamaged(const std::filesystem::path& url,
                                                                std::string_view reason);
    MemoryStore& operator=(const MemoryStore&) = delete;

    bool readOnly() const { return m_readOnly; }
    // Read-only and read as the file stands (see the constructor).
    bool snapshot() const { return m_snapshot; }
    const std::filesystem::path& url() const { return m_url; }

    StoreCapture& capture() { return m_capture; }
    StoreRecall& recall() { return m_recall; }
    StoreKnowledge& knowledge() { return m_knowledge; }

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

    // The chunks and segments there are, and the file's size.
    Stats stats();
    bool hasTable(std::string_view name);

    // Forgetting. The chunks and their vectors go at once, in one transaction; the forgotten text
    // then leaves the full-text index, the file's free space and its write-ahead log in a purge that
    // a worker thread runs in short steps, one purge for forgets that come close together.
    // waitForPurge() returns once every forget made before it has been purged (or the purge
    // failed; the next open of the file tries again). forgetAll() compacts the file before it
    // returns.
    void forget(TimePoint from, TimePoint to);
    void forgetAll();
    void forgetSegment(std::int64_t segment);
    void waitForPurge();

    // ---- state ----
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

private:
    friend class StorePart;

    std::unique_lock<std::mutex> lock() {
        if (m_batchThread.load(std::memory_order_acquire) == std::this_thread::get_id()) {
            checkBatchOpen(); // the batch holds the lock already
            return {};
        }
        m_waiting.fetch_add(1, std::memory_order_acq_rel);
        std::unique_lock<std::mutex> guard(m_lock);
        m_waiting.fetch_sub(1, std::memory_order_acq_rel);
        if (!m_readOnly)
            lookForReplacement();
        return guard;
    }
    // Tells trouble when another file took the store's place at its path.
    void lookForReplacement();
    void reportTrouble(Trouble trouble, const std::string& reason);
    // Copies the write-ahead log into the file the connection opened and cuts it off, when another
    // file took that one's place and the log at the path is still this store's.
    void keepLogFromReplacement();
    void stopChecker();
    // Under the lock: lets the commits that follow leave flushing the log to a running purge, or
    // makes them flush it themselves again (see StorePart::LazyFlush). Asked to be lazy when no
    // purge runs, it changes nothing and gives false.
    bool setLazyFlush(bool lazy);
    // The lock for one step of a long job that runs in steps. The mutex is not fair: on a busy
    // machine a thread woken to take it is often not running yet when the job takes it again, and
    // a capture or search could wait out step after step. So a step goes only once no other
    // caller waits for the lock (for at most a second, so the job still ends).
    std::unique_lock<std::mutex> stepLock();
    // Throws once the open batch's transaction has ended.
    void checkBatchOpen() const;
    TimePoint now() const;
    void openConnection(bool snapshot);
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
    // Copies the write-ahead log into the file through `side`, a connection of its own, outside
    // the store lock, and flushes the file; `frames` is then the log's length.
    enum class LogCopy { heldBack, slow, quick };
    LogCopy copyLog(const sqlite::Connection& side, std::int64_t& frames);
    // Copies the log into the file so that it starts again from its beginning and stays short
    // while the purge runs.
    void keepLogShort(const sqlite::Connection& side);
    // Copies the log into the file and empties it; tryEmptyLog() makes one attempt, false when a
    // reader held it back or the copy was slow and `evenIfSlow` is false.
    void emptyLog(const sqlite::Connection& side);
    bool tryEmptyLog(const sqlite::Connection& side, bool evenIfSlow);
    void stopPurger();
    // Another connection to the file, for reads and checkpoints that need not hold the store
    // lock: the write-ahead log lets it read while the store's own connection writes. Its page
    // cache is small, as it reads each page once.
    sqlite::Connection openSideConnection(int cacheKiB = 256) const;

    std::filesystem::path m_url;
    Clock m_clock;
    // Hears of damage met by any of the store's connections; made before them, so outlives them.
    std::shared_ptr<const sqlite::DamageWatch> m_damageWatch;
    sqlite::Connection m_db;
    // The write-ahead log this store opened, as the file system names it (0 when unknown).
    dev_t m_logDevice = 0;
    ino_t m_logInode = 0;
    std::atomic<bool> m_closed = false;
    std::mutex m_lock;
    std::atomic<int> m_waiting = 0;             // callers of lock() not holding it yet
    std::atomic<std::thread::id> m_batchThread; // the thread running a batch, if one runs
    bool m_readOnly = false;
    bool m_snapshot = false;
    // The file has the (id, ts) index: an older one that a reader meets has not.
    bool m_hasTimeIndex = false;
    // Kept in step with the vectors table by the forgets here and by recall's writes of vectors.
    VectorCache m_vectorCache;
    StoreCapture m_capture{*this};
    StoreRecall m_recall{*this};
    StoreKnowledge m_knowledge{*this};

    std::mutex m_purgeLock;
    std::condition_variable m_purgeChanged;
    std::uint64_t m_purgesAsked = 0; // forgets so far
    std::uint64_t m_purgesDone = 0;  // forgets whose purge has run
    bool m_purgeUrgent = false;
    bool m_purgeFlushesLog = false; // under m_lock: a purge runs and flushes the log itself
    bool m_stopping = false;
    std::atomic<bool> m_abandonPurge = false; // closing: the purge stops at its next step
    std::thread m_purger;

    std::mutex m_troubleLock;
    TroubleHandler m_onTrouble;
    std::optional<std::pair<Trouble, std::string>> m_trouble;

    std::mutex m_checkLock;
    sqlite3* m_checking = nullptr; // the check's connection while it reads
    bool m_checkStopping = false;
    bool m_checkRunning = false;
    std::thread m_checker;
};

} // namespace kivro
