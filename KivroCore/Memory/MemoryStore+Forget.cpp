// Forgetting captured text, and the purge that makes it unreadable in the file afterwards.
#include "KivroCore/Memory/MemoryStore.h"

#include "KivroCore/Memory/MemoryStoreSQL.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdio>

namespace kivro {

namespace {

// Forgets that come within this time of each other share one purge, which rewrites the whole
// full-text index; a caller that waits for the purge does not wait for the quiet time.
constexpr auto purgeQuietTime = std::chrono::milliseconds(300);

// Full-text index pages merged per step, and free pages given back per step: each step holds the
// store lock for a few milliseconds, so captures and searches go on between steps.
constexpr int mergePagesPerStep = 32;
constexpr int vacuumPagesPerStep = 128;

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
    // on step by step. (Another negative one would start over with the segments that captures
    // added meanwhile, and a busy capture engine would keep it from ever ending.) A merge call that
    // changes fewer than two rows had nothing left to do.
    //
    // While that merge is under way, the index's own automatic merging would carry it on inside
    // every capture's commit, in units many times a step's size: a capture would wait a second
    // behind a large index. It is off until the purge ends (a purge cut short runs again at the
    // next open and turns it back on).
    //
    // The steps' own commits are not flushed to the disk: a step lost to a power cut is done again
    // at the next open, as the forget and its pending mark were flushed when the forget returned.
    // The log is copied into the file through a connection of the purge's own, holding no store
    // lock, so no capture waits for the disk on the purge's behalf.
    sqlite3* db = m_db.handle();
    sqlite::Connection side = openSideConnection();
    auto step = [&](auto&& work) {
        auto guard = stepLock();
        exec("PRAGMA synchronous=NORMAL");
        try {
            work();
        } catch (...) {
            exec("PRAGMA synchronous=FULL");
            throw;
        }
        exec("PRAGMA synchronous=FULL");
    };
    auto checkpoint = [&] { side.exec("PRAGMA wal_checkpoint(PASSIVE)"); };
    step([&] { exec("INSERT INTO chunks_fts(chunks_fts, rank) VALUES('automerge', 0)"); });
    for (bool first = true, more = true; more; first = false) {
        step([&] {
            sqlite3_int64 before = sqlite3_total_changes64(db);
            exec("INSERT INTO chunks_fts(chunks_fts, rank) VALUES('merge', " + std::string(first ? "-" : "") +
                 std::to_string(mergePagesPerStep) + ")");
            more = sqlite3_total_changes64(db) - before >= 2;
        });
        checkpoint();
    }
    // Only a file made with incremental auto-vacuum can give pages back this way.
    for (std::int64_t left = -1, free = -2; free != 0 && free != left;) {
        step([&] {
            left = free;
            free = scalarInt("PRAGMA auto_vacuum") == 2 ? scalarInt("PRAGMA freelist_count") : 0;
            if (free != 0 && free != left)
                exec("PRAGMA incremental_vacuum(" + std::to_string(vacuumPagesPerStep) + ")");
        });
        checkpoint();
    }
    // The write-ahead log still holds the old pages until it is checkpointed and emptied; copied
    // just before, little is left for the store's connection to copy while it holds the lock.
    auto guard = stepLock();
    exec("INSERT INTO chunks_fts(chunks_fts, rank) VALUES('automerge', " + std::to_string(defaultAutomerge) +
         ")");
    prepare("DELETE FROM state WHERE key = ?", {std::string(storesql::purgePendingKey)}).run();
    exec("PRAGMA wal_checkpoint(TRUNCATE)");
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
