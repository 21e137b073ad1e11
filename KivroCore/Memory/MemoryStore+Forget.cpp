// Forgetting captured text, and the purge that makes it unreadable in the file afterwards.
#include "KivroCore/Memory/MemoryStore.h"

#include "KivroCore/Memory/MemoryStoreSQL.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <thread>
#include <unistd.h>

namespace kivro {

namespace {

// Forgets that come within this time of each other share one purge, which rewrites the whole
// full-text index; a caller that waits for the purge does not wait for the quiet time.
constexpr auto purgeQuietTime = std::chrono::milliseconds(300);

// A step of the purge holds the store lock for one transaction of small units of work (a few
// pages of the full-text index merged, or a few free pages given back), as many as fit in this
// time, and ends early as soon as a capture or search waits for the lock. Between steps the purge
// rests as long as the step took, so a busy machine's captures and searches find the lock free.
constexpr auto stepBudget = std::chrono::milliseconds(4);
constexpr int mergePagesPerUnit = 4;
constexpr int vacuumPagesPerUnit = 16;

// Once the steps have written this many pages to the write-ahead log since it was last emptied, it
// is copied into the file and emptied, so it stays short. Meanwhile the log's own copying when it
// grows long, at the end of whichever commit makes it so and under the store lock, is put off to
// this length.
constexpr int checkpointPages = 256;
constexpr int purgeAutocheckpointPages = 16384;

// How long the purge keeps trying to empty the log while readers keep it from doing so at once,
// before it waits for them under the store lock.
constexpr auto emptyLogPatience = std::chrono::seconds(10);

// The full-text index's own setting for merging as it is written to (the index's default).
constexpr int defaultAutomerge = 4;

} // namespace

void MemoryStore::forgetChunks(const std::string& where, const std::vector<sqlite::Value>& values,
                               const std::string& segments, const std::vector<sqlite::Value>& segmentValues) {
    auto guard = lock();
    std::vector<std::int64_t> ids;
    storesql::inTransaction(
        *this,
        [&] {
            auto select = prepare("SELECT id FROM chunks WHERE " + where, values);
            while (select.step())
                ids.push_back(select.int64(0));
            prepare("DELETE FROM vectors WHERE kind = 'chunk' AND ref IN (SELECT id FROM chunks WHERE " +
                        where + ")",
                    values)
                .run();
            prepare("DELETE FROM chunks WHERE " + where, values).run();
            prepare("DELETE FROM segments WHERE " + segments, segmentValues).run();
            prepare(
                "INSERT INTO state(key, value) VALUES (?, '1') ON CONFLICT(key) DO UPDATE SET value = '1'",
                {std::string(storesql::purgePendingKey)})
                .run();
        },
        "BEGIN IMMEDIATE");
    {
        std::lock_guard cacheLock(m_vectorCache.mutex());
        m_vectorCache.remove(VectorKind::chunk, ids);
    }
    requestPurge();
}

void MemoryStore::forget(TimePoint from, TimePoint to) {
    forgetChunks("ts >= ? AND ts <= ?", {dates::unixSeconds(from), dates::unixSeconds(to)},
                 "NOT EXISTS (SELECT 1 FROM chunks c WHERE c.segment_id = segments.id)", {});
}

void MemoryStore::forgetSegment(std::int64_t segment) {
    forgetChunks("segment_id = ?", {segment}, "id = ?", {segment});
}

void MemoryStore::forgetApp(std::string_view appBundle) {
    forgetChunks("segment_id IN (SELECT id FROM segments WHERE app_bundle = ?)", {std::string(appBundle)},
                 "app_bundle = ?", {std::string(appBundle)});
}

void MemoryStore::forgetAll() {
    auto guard = lock();
    exec("DELETE FROM vectors; DELETE FROM chunks; DELETE FROM segments; "
         "INSERT INTO chunks_fts(chunks_fts) VALUES('rebuild'); VACUUM;");
    {
        std::lock_guard cacheLock(m_vectorCache.mutex());
        m_vectorCache.invalidate();
    }
    exec("PRAGMA wal_checkpoint(TRUNCATE)");
}

void MemoryStore::requestPurge() {
    std::lock_guard purgeLock(m_purgeLock);
    ++m_purgesAsked;
    if (!m_purger.joinable())
        m_purger = std::thread([this] { runPurger(); });
    m_purgeChanged.notify_all();
}

void MemoryStore::waitForPurge() {
    std::unique_lock purgeLock(m_purgeLock);
    const std::uint64_t wanted = m_purgesAsked;
    if (m_purgesDone >= wanted)
        return;
    m_purgeUrgent = true;
    m_purgeChanged.notify_all();
    m_purgeChanged.wait(purgeLock, [&] { return m_purgesDone >= wanted; });
}

void MemoryStore::runPurger() {
    std::unique_lock purgeLock(m_purgeLock);
    while (true) {
        m_purgeChanged.wait(purgeLock, [&] { return m_stopping || m_purgesAsked > m_purgesDone; });
        if (m_purgesAsked == m_purgesDone)
            return; // stopping with nothing left to purge
        // Gather the forgets of the next moments into this purge, unless someone waits for it.
        auto quietUntil = std::chrono::steady_clock::now() + purgeQuietTime;
        m_purgeChanged.wait_until(purgeLock, quietUntil, [&] { return m_purgeUrgent || m_stopping; });
        const std::uint64_t covered = m_purgesAsked;
        m_purgeUrgent = false;
        purgeLock.unlock();
        try {
            purgeDeletedText();
        } catch (const std::exception& error) {
            // The pending mark stays in the file, so the next open purges again.
            std::fprintf(stderr, "kivro: purging forgotten text failed: %s\n", error.what());
        }
        purgeLock.lock();
        m_purgesDone = covered;
        m_purgeChanged.notify_all();
    }
}

void MemoryStore::purgeDeletedText() {
    // Deleted rows are zeroed by secure_delete, but the full-text index keeps deleted terms, and
    // the markers of their deletion, in its segments until every segment is merged into one. A
    // negative 'merge' starts such a merge of all segments there are; positive ones then carry it
    // on a few pages at a time. (Another negative one would start over with the segments that
    // captures added meanwhile, and a busy capture engine would keep it from ever ending.) A merge
    // call that changes fewer than two rows had nothing left to do.
    //
    // While that merge is under way, the index's own automatic merging would carry it on inside
    // every capture's commit, in units many times a step's size: a capture would wait a second
    // behind a large index. It is off until the purge ends (a purge cut short runs again at the
    // next open and turns it back on).
    //
    // The steps' own commits are not flushed to the disk in the commit: a step lost to a power cut
    // is done again at the next open, as the forget and its pending mark were flushed when the
    // forget returned. The purge flushes them itself after each step, outside the store lock, and
    // copies the log into the file through a connection of its own, so that no capture waits for
    // the disk on the purge's behalf.
    using SteadyClock = std::chrono::steady_clock;
    sqlite3* db = m_db.handle();
    sqlite::Connection side = openSideConnection();
    // Its checkpoints wait for no reader: they are tried again later instead.
    sqlite3_busy_timeout(side.handle(), 0);
    // Pages written to the log by the store's connection (the steps' and the captures' between
    // them) since the last copy.
    auto pagesWritten = [&] {
        int written = 0, highwater = 0;
        sqlite3_db_status(db, SQLITE_DBSTATUS_CACHE_WRITE, &written, &highwater, 1);
        return written;
    };
    int uncopied = 0;
    struct File {
        int fd;
        ~File() {
            if (fd >= 0)
                ::close(fd);
        }
    } log{::open((m_url.string() + "-wal").c_str(), O_RDONLY | O_CLOEXEC)};
    const std::int64_t autocheckpoint = [&] {
        auto guard = stepLock();
        pagesWritten();
        const std::int64_t pages = scalarInt("PRAGMA wal_autocheckpoint");
        exec("PRAGMA wal_autocheckpoint=" + std::to_string(purgeAutocheckpointPages));
        return pages;
    }();
    struct RestoreAutocheckpoint {
        MemoryStore& store;
        std::int64_t pages;
        ~RestoreAutocheckpoint() {
            auto guard = store.lock();
            try {
                store.exec("PRAGMA wal_autocheckpoint=" + std::to_string(pages));
            } catch (const std::exception&) {
            }
        }
    } restore{*this, autocheckpoint};
    // Runs `unit` (which says whether work is left) in steps until no work is left.
    auto inSteps = [&](const std::function<bool()>& unit) {
        for (bool more = true; more;) {
            const auto began = SteadyClock::now();
            {
                auto guard = stepLock();
                const auto until = SteadyClock::now() + stepBudget;
                exec("PRAGMA synchronous=NORMAL");
                try {
                    storesql::inTransaction(*this, [&] {
                        do
                            more = unit();
                        while (more && SteadyClock::now() < until &&
                               m_waiting.load(std::memory_order_acquire) == 0);
                    });
                } catch (...) {
                    exec("PRAGMA synchronous=FULL");
                    throw;
                }
                exec("PRAGMA synchronous=FULL");
            }
            // The steps' pages reach the disk on the purge's time: a capture's commit flushes the
            // whole log, and would otherwise wait for them.
            if (log.fd >= 0)
                ::fdatasync(log.fd);
            const auto took = SteadyClock::now() - began;
            if ((uncopied += pagesWritten()) >= checkpointPages) {
                tryEmptyLog(side);
                uncopied = 0;
            }
            if (more)
                std::this_thread::sleep_for(took);
        }
    };

    inSteps([&] {
        exec("INSERT INTO chunks_fts(chunks_fts, rank) VALUES('automerge', 0)");
        return false;
    });
    bool first = true;
    inSteps([&] {
        const sqlite3_int64 before = sqlite3_total_changes64(db);
        exec("INSERT INTO chunks_fts(chunks_fts, rank) VALUES('merge', " + std::string(first ? "-" : "") +
             std::to_string(mergePagesPerUnit) + ")");
        first = false;
        return sqlite3_total_changes64(db) - before >= 2;
    });
    // Only a file made with incremental auto-vacuum can give pages back this way.
    const bool incremental = [&] {
        auto guard = stepLock();
        return scalarInt("PRAGMA auto_vacuum") == 2;
    }();
    if (incremental) {
        inSteps([&] {
            const std::int64_t free = scalarInt("PRAGMA freelist_count");
            if (free == 0)
                return false;
            exec("PRAGMA incremental_vacuum(" + std::to_string(vacuumPagesPerUnit) + ")");
            return scalarInt("PRAGMA freelist_count") < free;
        });
    }
    emptyLog(side);
    inSteps([&] {
        exec("INSERT INTO chunks_fts(chunks_fts, rank) VALUES('automerge', " +
             std::to_string(defaultAutomerge) + ")");
        prepare("DELETE FROM state WHERE key = ?", {std::string(storesql::purgePendingKey)}).run();
        return false;
    });
}

bool MemoryStore::tryEmptyLog(const sqlite::Connection& side) {
    // The write-ahead log holds the pages that steps wrote and the old pages they replaced, until it
    // is copied into the file and emptied. Emptying it holds the store lock, so no capture writes
    // meanwhile. The bulk is copied first, outside the lock; under it only what captures committed
    // in between is left to copy (their commits are on the disk already), and the log is kept
    // short by emptying it often, so cutting it off costs little.
    side.exec("PRAGMA wal_checkpoint(PASSIVE)");
    auto guard = stepLock();
    auto row = side.prepare("PRAGMA wal_checkpoint(TRUNCATE)");
    return row.step() && row.int64(0) == 0;
}

void MemoryStore::emptyLog(const sqlite::Connection& side) {
    const auto until = std::chrono::steady_clock::now() + emptyLogPatience;
    while (std::chrono::steady_clock::now() < until) {
        if (tryEmptyLog(side))
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Waited long enough: whatever is left is copied under the lock, waiting for readers. A log
    // that still cannot be emptied leaves the purge unfinished, so the next open purges again.
    sqlite3_busy_timeout(side.handle(), 2000);
    auto guard = stepLock();
    auto row = side.prepare("PRAGMA wal_checkpoint(TRUNCATE)");
    if (!row.step() || row.int64(0) != 0)
        throw StoreError::sql(sqlite3_errstr(SQLITE_BUSY));
}

void MemoryStore::stopPurger() {
    {
        std::lock_guard purgeLock(m_purgeLock);
        m_stopping = true;
        m_purgeChanged.notify_all();
    }
    if (m_purger.joinable())
        m_purger.join();
}

} // namespace kivro
