// Opening and migrating the file, the connection and its lock, batches, the state table, and
// forgetting with the purge that makes forgotten text unreadable in the file afterwards.
#include "KivroCore/Memory/Store/MemoryStore.h"
#include "KivroCore/Support/Log.h"

#include "KivroCore/Memory/Store/MemoryStoreSQL.h"
#include "KivroCore/Support/Files.h"
#include "KivroCore/Support/StoreFile.h"

#include <sqlite3.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <thread>
#include <unistd.h>

namespace kivro {

namespace fs = std::filesystem;

namespace {

// The largest file a reader maps (1 GiB), and the most it maps of one.
constexpr std::uintmax_t mappedFileLimit = std::uintmax_t(1) << 30;

// Referenced rows (chunks, segments, entities, merge log entries) use AUTOINCREMENT, so the id of
// a forgotten row is never handed to a new one that would inherit mentions, evidence or facts.
constexpr std::array<std::string_view, 6> versionSteps = {
    // 1: captured text
    R"sql(
PRAGMA auto_vacuum=INCREMENTAL;
CREATE TABLE IF NOT EXISTS segments(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    app_bundle TEXT NOT NULL,
    app_name TEXT NOT NULL,
    window TEXT NOT NULL DEFAULT '',
    url_domain TEXT,
    url TEXT,
    chat TEXT,
    started REAL NOT NULL,
    ended REAL NOT NULL);
CREATE INDEX IF NOT EXISTS segments_started ON segments(started);
CREATE TABLE IF NOT EXISTS chunks(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    segment_id INTEGER NOT NULL REFERENCES segments(id) ON DELETE CASCADE,
    ts REAL NOT NULL,
    kind TEXT NOT NULL,
    sender TEXT,
    from_me INTEGER NOT NULL DEFAULT 0,
    text TEXT NOT NULL);
CREATE INDEX IF NOT EXISTS chunks_ts ON chunks(ts);
CREATE INDEX IF NOT EXISTS chunks_segment ON chunks(segment_id);
CREATE VIRTUAL TABLE IF NOT EXISTS chunks_fts USING fts5(
    text, sender, content='chunks', content_rowid='id', tokenize='unicode61 remove_diacritics 2');
CREATE TRIGGER IF NOT EXISTS chunks_ai AFTER INSERT ON chunks BEGIN
    INSERT INTO chunks_fts(rowid, text, sender) VALUES (new.id, new.text, coalesce(new.sender, ''));
END;
CREATE TRIGGER IF NOT EXISTS chunks_ad AFTER DELETE ON chunks BEGIN
    INSERT INTO chunks_fts(chunks_fts, rowid, text, sender) VALUES ('delete', old.id, old.text, coalesce(old.sender, ''));
END;
PRAGMA user_version=1;
)sql",
    // 2: to-dos, entity inbox, state
    R"sql(
CREATE TABLE IF NOT EXISTS todos(
    id INTEGER PRIMARY KEY,
    status TEXT NOT NULL,
    last_evidence REAL NOT NULL,
    data TEXT NOT NULL,
    evidence TEXT NOT NULL DEFAULT '[]');
CREATE INDEX IF NOT EXISTS todos_status ON todos(status);
CREATE TABLE IF NOT EXISTS entity_inbox(id INTEGER PRIMARY KEY, at REAL NOT NULL, data TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS state(key TEXT PRIMARY KEY, value TEXT NOT NULL);
PRAGMA user_version=2;
)sql",
    // 3: the entity graph
    R"sql(
CREATE TABLE IF NOT EXISTS entities(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    type TEXT NOT NULL,
    name TEXT NOT NULL,
    role TEXT,
    org TEXT,
    description TEXT NOT NULL DEFAULT '',
    notes TEXT NOT NULL DEFAULT '',
    pinned INTEGER NOT NULL DEFAULT 0,
    hidden INTEGER NOT NULL DEFAULT 0,
    forgotten INTEGER NOT NULL DEFAULT 0,
    first_seen REAL NOT NULL,
    last_seen REAL NOT NULL);
CREATE INDEX IF NOT EXISTS entities_type ON entities(type, last_seen);
CREATE TABLE IF NOT EXISTS aliases(
    entity_id INTEGER NOT NULL REFERENCES entities(id) ON DELETE CASCADE,
    alias TEXT NOT NULL,
    norm TEXT NOT NULL,
    scope TEXT,
    PRIMARY KEY(entity_id, norm));
CREATE INDEX IF NOT EXISTS aliases_norm ON aliases(norm);
CREATE TABLE IF NOT EXISTS identifiers(
    entity_id INTEGER NOT NULL REFERENCES entities(id) ON DELETE CASCADE,
    type TEXT NOT NULL,
    value TEXT NOT NULL,
    PRIMARY KEY(type, value));
CREATE TABLE IF NOT EXISTS mentions(
    entity_id INTEGER NOT NULL REFERENCES entities(id) ON DELETE CASCADE,
    chunk_id INTEGER NOT NULL,
    role TEXT NOT NULL,
    ts REAL NOT NULL,
    app TEXT NOT NULL DEFAULT '',
    PRIMARY KEY(entity_id, chunk_id, role));
CREATE INDEX IF NOT EXISTS mentions_ts ON mentions(entity_id, ts);
CREATE TABLE IF NOT EXISTS relations(
    a INTEGER NOT NULL,
    b INTEGER NOT NULL,
    kind TEXT NOT NULL,
    weight REAL NOT NULL DEFAULT 1,
    evidence INTEGER,
    PRIMARY KEY(a, b, kind));
CREATE TABLE IF NOT EXISTS facts(
    entity_id INTEGER NOT NULL,
    key TEXT NOT NULL,
    value TEXT NOT NULL,
    evidence INTEGER,
    confidence REAL NOT NULL DEFAULT 0.7,
    PRIMARY KEY(entity_id, key, value));
CREATE TABLE IF NOT EXISTS merge_suggestions(
    a INTEGER NOT NULL,
    b INTEGER NOT NULL,
    reason TEXT NOT NULL,
    status TEXT NOT NULL DEFAULT 'open',
    PRIMARY KEY(a, b));
CREATE TABLE IF NOT EXISTS merge_log(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    at REAL NOT NULL,
    kept INTEGER NOT NULL,
    snapshot TEXT NOT NULL);
PRAGMA user_version=3;
)sql",
    // 4: digests
    R"sql(
CREATE TABLE IF NOT EXISTS digests(
    day TEXT NOT NULL,
    part TEXT NOT NULL,
    bullets TEXT NOT NULL,
    apps TEXT NOT NULL,
    created REAL NOT NULL,
    PRIMARY KEY(day, part));
PRAGMA user_version=4;
)sql",
    // 5: vectors
    R"sql(
CREATE TABLE IF NOT EXISTS vectors(
    kind TEXT NOT NULL,
    ref INTEGER NOT NULL,
    vec BLOB NOT NULL,
    PRIMARY KEY(kind, ref));
PRAGMA user_version=5;
)sql",
    // 6: each chunk's time by its id, in a few bytes a row: ranking every match by age reads
    // these instead of the chunks' text pages
    R"sql(
CREATE INDEX IF NOT EXISTS chunks_time ON chunks(id, ts);
PRAGMA user_version=6;
)sql",
};

// The database and its -wal and -shm files hold the user's text: 0600 from their first byte.
// SQLite gives the -wal and -shm files the mode of the database file, so creating that one
// 0600 before SQLite opens it covers all three.
void prepareFiles(const fs::path& url) {
    if (url.has_parent_path())
        files::createDirectories(url.parent_path(), 0700);
    int fd = ::open(url.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
    for (const char* suffix : {"", "-wal", "-shm"}) {
        fs::path file = url;
        file += suffix;
        ::chmod(file.c_str(), 0600);
    }
}

// Writes what the page cache still holds of `file` to the disk.
void flushToDisk(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::fdatasync(fd);
        ::close(fd);
    }
}

// Why `folder` takes no more writes (EROFS, EACCES, ENOSPC), or 0.
int writeRefusal(const fs::path& folder) {
    if (::access(folder.c_str(), W_OK) != 0 && (errno == EROFS || errno == EACCES))
        return errno;
    struct statvfs space {};
    if (::statvfs(folder.c_str(), &space) == 0 && space.f_bavail == 0)
        return ENOSPC;
    return 0;
}

// `file` as an SQLite URI that reads it as it stands, taking no locks and reading no write-ahead log.
std::string snapshotURI(const fs::path& file) {
    std::string uri = "file:";
    for (const unsigned char c : file.string()) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            uri += static_cast<char>(c);
        } else {
            static constexpr char hex[] = "0123456789ABCDEF";
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    return uri + "?immutable=1";
}

// Forgets that come within this time of each other share one purge, which rewrites the whole
// full-text index; a caller that waits for the purge does not wait for the quiet time.
constexpr auto purgeQuietTime = std::chrono::milliseconds(300);

// A step of the purge holds the store lock for one transaction of small units of work (a few
// pages of the full-text index merged, or a few free pages given back), as many as fit in this
// time, and ends early as soon as a capture or search waits for the lock. Between steps the purge
// rests as long as the step held the lock, so a busy machine's captures and searches find it free.
constexpr auto stepBudget = std::chrono::milliseconds(4);
constexpr int mergePagesPerUnit = 4;
constexpr int vacuumPagesPerUnit = 16;

// Once the steps have written this many pages to the write-ahead log since it was last copied, it
// is copied into the file and started again, so it stays short: the copy's writes stay small. A
// copy slower than busyDiskCopy says the disk is busy, and what follows it under the store lock
// (copying and flushing what captures added meanwhile) waits for a quicker one, as long as the log
// is shorter than longLogPages. Meanwhile the log's own copying when it grows long, at the end of
// whichever commit makes it so and under the store lock, is put off to a greater length.
constexpr int checkpointPages = 64;
constexpr auto busyDiskCopy = std::chrono::milliseconds(100);
constexpr int longLogPages = 4096;
constexpr int purgeAutocheckpointPages = 16384;

// How long the purge keeps trying to empty the log at its end while readers keep it from doing
// so, and how long each try waits for the readers of the log under the store lock.
constexpr auto emptyLogPatience = std::chrono::seconds(10);
constexpr int emptyLogReaderWaitMs = 25;

// The full-text index's own setting for merging as it is written to (the index's default).
constexpr int defaultAutomerge = 4;

} // namespace

void MemoryStore::openConnection(bool snapshot) {
    int flags = m_readOnly ? (SQLITE_OPEN_READONLY | SQLITE_OPEN_FULLMUTEX)
                           : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX);
    m_db = snapshot ? sqlite::Connection::open(snapshotURI(m_url), flags | SQLITE_OPEN_URI)
                    : sqlite::Connection::open(m_url.string(), flags);
    sqlite3_busy_timeout(m_db.handle(), 2000);
    // SQLite opens lazily: a file that is not a database is only noticed at the first read. Find
    // out now, so it fails as an open and nothing is written over it. Until then the write-ahead
    // log outlives the connection: closing one that found the file damaged would delete it, and
    // with it what the log held, before the file can be set aside.
    int persistLog = 1;
    sqlite3_file_control(m_db.handle(), "main", SQLITE_FCNTL_PERSIST_WAL, &persistLog);
    try {
        m_db.prepare("SELECT count(*) FROM sqlite_master").run();
    } catch (const StoreError& error) {
        throw StoreError::open(error.message(), error.code(), error.systemError());
    }
    persistLog = 0;
    sqlite3_file_control(m_db.handle(), "main", SQLITE_FCNTL_PERSIST_WAL, &persistLog);
}

MemoryStore::MemoryStore(const fs::path& url, bool readOnly, Clock clock)
    : m_url(url), m_clock(std::move(clock)), m_readOnly(readOnly) {
    m_damageWatch = std::make_shared<const sqlite::DamageWatch>(
        [this](const StoreError& error) { reportTrouble(Trouble::damaged, error.message()); });
    if (!readOnly)
        prepareFiles(url);
    try {
        openConnection(false);
    } catch (const StoreError& error) {
        // SQLite names the file it could not make, not always why: the folder tells.
        if (!readOnly) {
            const int refusal = writeRefusal(url.has_parent_path() ? url.parent_path() : fs::path("."));
            if (refusal != 0 && error.saveFailure().kind == SaveFailure::Kind::other)
                throw StoreError::open(error.message(), error.code(), refusal);
            throw;
        }
        // A reader of a write-ahead log needs its shared-memory file, which a full or read-only
        // disk cannot give; the file is then read as it stands.
        const int code = error.code();
        const bool fileRefused =
            code == SQLITE_CANTOPEN || code == SQLITE_IOERR || code == SQLITE_FULL || code == SQLITE_READONLY;
        std::error_code ec;
        if (!fileRefused || !fs::is_regular_file(url, ec))
            throw;
        openConnection(true);
        m_snapshot = true;
    }
    if (readOnly) {
        // A reader is a short-lived process (the MCP command) that reads a few hundred pages once:
        // mapped, they are read in place instead of copied a page at a time. In a large file a
        // search's pages lie far apart, and a page fault each costs more than a read (a year of
        // captures searched for a rare word took twice as long mapped), so only a small file is
        // mapped. The app's own connection reads every vector page when it loads the cache, and
        // mapped pages would count against it, so it keeps reading into its page cache.
        std::error_code ec;
        if (const auto bytes = fs::file_size(url, ec); !ec && bytes <= mappedFileLimit)
            exec("PRAGMA mmap_size=" + std::to_string(mappedFileLimit));
    }
    if (!readOnly) {
        if (sqlite3_db_readonly(m_db.handle(), "main") == 1)
            throw StoreError::open(sqlite3_errstr(SQLITE_READONLY), SQLITE_READONLY);
        migrate();
        ::chmod(url.c_str(), 0600);
        // A forget whose purge the end of the last process cut short (a file of a newer schema
        // may lack the table: it is left alone).
        if (scalarInt("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'state'") > 0 &&
            prepare("SELECT 1 FROM state WHERE key = ?", {std::string(storesql::purgePendingKey)}).step())
            requestPurge();
    }
    m_hasTimeIndex =
        scalarInt("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = 'chunks_time'") > 0;
    if (struct stat logFile{}; !readOnly && ::stat((url.string() + "-wal").c_str(), &logFile) == 0) {
        m_logDevice = logFile.st_dev;
        m_logInode = logFile.st_ino;
    }
    m_db.watchDamage(m_damageWatch);
}

MemoryStore::~MemoryStore() {
    stopChecker();
    stopPurger();
    if (!m_closed)
        keepLogFromReplacement();
}

bool MemoryStore::isDamage(const StoreError& error) {
    return sqlite::isDamage(error.code());
}

void MemoryStore::setOnTrouble(TroubleHandler handler) {
    std::optional<std::pair<Trouble, std::string>> met;
    {
        std::lock_guard guard(m_troubleLock);
        m_onTrouble = handler;
        met = m_trouble;
    }
    if (met && handler)
        handler(met->first, met->second);
}

void MemoryStore::reportTrouble(Trouble trouble, const std::string& reason) {
    TroubleHandler handler;
    {
        std::lock_guard guard(m_troubleLock);
        if (m_trouble || m_closed)
            return;
        m_trouble = {trouble, reason};
        handler = m_onTrouble;
    }
    log::warning("memory", std::string(trouble == Trouble::damaged ? "the memory database is damaged: "
                                                                   : "the memory database was replaced: ") +
                               reason);
    if (handler)
        handler(trouble, reason);
}

void MemoryStore::lookForReplacement() {
    if (!m_closed.load(std::memory_order_relaxed) && m_db.fileMoved())
        reportTrouble(Trouble::replaced, "another file is in its place");
}

void MemoryStore::keepLogFromReplacement() {
    if (m_readOnly || !m_db || !m_db.fileMoved() || m_logInode == 0)
        return;
    // The connection still writes to the file it opened, but the log is found by its path: left as
    // it is, the next connection to the new file would read this store's pages as its own.
    struct stat logFile {};
    if (::stat((m_url.string() + "-wal").c_str(), &logFile) != 0 || logFile.st_dev != m_logDevice ||
        logFile.st_ino != m_logInode)
        return; // the new file came with a log of its own
    try {
        auto row = m_db.prepare("PRAGMA wal_checkpoint(TRUNCATE)");
        if (row.step() && row.int64(0) != 0)
            log::warning("memory", "a reader kept the replaced database's log from being emptied");
    } catch (const std::exception& error) {
        log::warning("memory", std::string("the replaced database's log was not emptied: ") + error.what());
    }
}

std::optional<std::string> MemoryStore::checkFile() {
    sqlite::Connection side = openSideConnection();
    {
        std::lock_guard guard(m_checkLock);
        if (m_checkStopping)
            return std::nullopt;
        m_checking = side.handle();
    }
    struct Done {
        MemoryStore& store;
        ~Done() {
            std::lock_guard guard(store.m_checkLock);
            store.m_checking = nullptr;
        }
    } done{*this};
    // One fault is enough to know; the first is the one logged.
    auto row = side.prepare("PRAGMA quick_check(1)");
    const std::string result = row.step() ? row.text(0) : std::string("ok");
    if (result == "ok")
        return std::nullopt;
    reportTrouble(Trouble::damaged, result);
    return result;
}

void MemoryStore::checkInBackground() {
    std::thread finished;
    {
        std::lock_guard guard(m_checkLock);
        if (m_checkRunning || m_checkStopping)
            return;
        finished = std::move(m_checker);
        m_checkRunning = true;
        m_checker = std::thread([this] {
            try {
                checkFile();
            } catch (const std::exception& error) {
                // Damage is told through the watch as it is met; a check cut short or a file that
                // cannot be opened again is not damage.
                log::info("memory", std::string("the memory database was not checked: ") + error.what());
            }
            std::lock_guard done(m_checkLock);
            m_checkRunning = false;
        });
    }
    if (finished.joinable())
        finished.join();
}

void MemoryStore::stopChecker() {
    std::thread checker;
    {
        std::lock_guard guard(m_checkLock);
        m_checkStopping = true;
        if (m_checking)
            sqlite3_interrupt(m_checking);
        checker = std::move(m_checker);
    }
    if (checker.joinable())
        checker.join();
}

void MemoryStore::close() {
    if (m_closed.exchange(true))
        return;
    stopChecker();
    m_abandonPurge = true;
    stopPurger();
    {
        std::lock_guard search(m_recall.m_searchLock);
        m_recall.m_searchDB = sqlite::Connection();
    }
    std::lock_guard guard(m_lock);
    keepLogFromReplacement();
    bool damaged = false;
    {
        std::lock_guard trouble(m_troubleLock);
        damaged = m_trouble && m_trouble->first == Trouble::damaged;
    }
    // A damaged file is kept as it was, its log beside it, for whoever looks into it later.
    if (damaged)
        sqlite3_db_config(m_db.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    // Every later call meets an empty database and fails; none reaches the file.
    m_db = sqlite::Connection::open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX);
}

std::optional<fs::path> MemoryStore::setAsideDamaged(const fs::path& url, std::string_view reason) {
    // The shared-memory index is only the log's, and goes with it: left behind, it would be read
    // against the new store's log.
    const StoreFile file(url, {"memory database", "memory", ".damaged", 0, {"-wal", "-shm"}});
    return file.setAside(reason);
}

TimePoint MemoryStore::now() const {
    return m_clock ? m_clock() : dates::now();
}

void MemoryStore::batch(const std::function<void()>& work) {
    auto guard = lock();
    storesql::inTransaction(*this, [&] {
        m_batchThread.store(std::this_thread::get_id(), std::memory_order_release);
        struct Leave {
            std::atomic<std::thread::id>& thread;
            ~Leave() { thread.store(std::thread::id(), std::memory_order_release); }
        } leave{m_batchThread};
        work();
    });
}

void MemoryStore::checkBatchOpen() const {
    if (sqlite3_get_autocommit(m_db.handle()))
        throw StoreError::sql(sqlite3_errstr(SQLITE_ABORT_ROLLBACK));
}

std::unique_lock<std::mutex> MemoryStore::stepLock() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    std::this_thread::yield();
    while (m_waiting.load(std::memory_order_acquire) > 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    return std::unique_lock<std::mutex>(m_lock);
}

void MemoryStore::migrate() {
    // Incremental auto-vacuum and the page size only take on a file that has nothing in it yet,
    // and switching to the write-ahead log already writes the file's first page: choose them
    // first. A stored vector (2 KB and a little) fits once in a 4 KB page, three times in 8 KB,
    // seven times in 16 KB; the other tables do not mind larger pages.
    if (scalarInt("SELECT count(*) FROM sqlite_master") == 0)
        exec("PRAGMA page_size=16384; PRAGMA auto_vacuum=INCREMENTAL;");
    exec("PRAGMA journal_mode=WAL; PRAGMA secure_delete=ON; PRAGMA foreign_keys=ON;");
    std::int64_t version = scalarInt("PRAGMA user_version");
    for (std::int64_t step = std::max<std::int64_t>(version, 0) + 1; step <= schemaVersion; ++step)
        exec(versionSteps[static_cast<std::size_t>(step - 1)]);
}

void MemoryStore::exec(std::string_view sql) {
    m_db.exec(sql);
}

sqlite::Statement MemoryStore::prepare(std::string_view sql, std::span<const sqlite::Value> values) {
    return m_db.prepare(sql, values);
}

std::int64_t MemoryStore::scalarInt(std::string_view sql) {
    auto statement = m_db.prepare(sql);
    std::optional<std::int64_t> first;
    while (statement.step())
        if (!first)
            first = statement.int64(0);
    return first.value_or(0);
}

sqlite::Connection MemoryStore::openSideConnection(int cacheKiB) const {
    if (m_closed)
        throw StoreError::sql("the memory database was closed");
    auto db = sqlite::Connection::open(
        m_url.string(), (m_readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_FULLMUTEX);
    // Opened by its path, it would read another file that took the store's place with this
    // store's log, and a checkpoint of it, or its close, would write this store's pages there.
    if (!m_readOnly && (m_db.fileMoved() || db.fileMoved())) {
        const_cast<MemoryStore*>(this)->reportTrouble(Trouble::replaced, "another file is in its place");
        throw StoreError::sql("another file took the memory database's place");
    }
    db.watchDamage(m_damageWatch);
    sqlite3_busy_timeout(db.handle(), 2000);
    db.exec("PRAGMA cache_size=-" + std::to_string(cacheKiB));
    return db;
}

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
        if (m_purgesAsked == m_purgesDone || m_abandonPurge)
            return; // stopping with nothing left to purge, or closing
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
        m_purgeFlushesLog = true;
        return pages;
    }();
    struct EndOfPurge {
        MemoryStore& store;
        std::int64_t pages;
        int log;
        ~EndOfPurge() {
            {
                auto guard = store.lock();
                store.m_purgeFlushesLog = false;
                try {
                    store.exec("PRAGMA wal_autocheckpoint=" + std::to_string(pages));
                } catch (const std::exception& error) {
                    // A destructor may not throw; the next open sets the default again.
                    log::warning("memory",
                                 std::string("the checkpoint interval was not restored after a purge: ") +
                                     error.what());
                }
            }
            // The captures committed since the last step's flush.
            if (log >= 0)
                ::fdatasync(log);
        }
    } end{*this, autocheckpoint, log.fd};
    // Runs `unit` (which says whether work is left) in steps until no work is left.
    auto inSteps = [&](const std::function<bool()>& unit) {
        for (bool more = true; more;) {
            if (m_abandonPurge)
                throw StoreError::sql(sqlite3_errstr(SQLITE_ABORT));
            SteadyClock::duration held{};
            {
                auto guard = stepLock();
                const auto began = SteadyClock::now();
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
                held = SteadyClock::now() - began;
            }
            // The steps' pages, and the captures' that left their flush to the purge, reach the
            // disk on the purge's time, outside the lock.
            if (log.fd >= 0)
                ::fdatasync(log.fd);
            if ((uncopied += pagesWritten()) >= checkpointPages) {
                keepLogShort(side);
                uncopied = 0;
            }
            if (more)
                std::this_thread::sleep_for(held);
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

bool MemoryStore::setLazyFlush(bool lazy) {
    if (lazy && !m_purgeFlushesLog)
        return false;
    try {
        exec(lazy ? "PRAGMA synchronous=NORMAL" : "PRAGMA synchronous=FULL");
    } catch (const std::exception& error) {
        // Called from a destructor too; the purge's next step sets it again.
        log::warning("memory", std::string("the commits' flush was not set: ") + error.what());
        return false;
    }
    return true;
}

MemoryStore::LogCopy MemoryStore::copyLog(const sqlite::Connection& side, std::int64_t& frames) {
    const auto began = std::chrono::steady_clock::now();
    {
        auto copied = side.prepare("PRAGMA wal_checkpoint(PASSIVE)");
        // Another copy was under way, or a reader of an older state held part of the log back.
        if (!copied.step() || copied.int64(0) != 0 || (frames = copied.int64(1)) < 0 ||
            copied.int64(2) < frames)
            return LogCopy::heldBack;
    }
    // A copy with nothing to copy flushes nothing: whatever else of the file waits for the disk
    // goes now too, so the flush under the lock finds little.
    flushToDisk(m_url);
    return std::chrono::steady_clock::now() - began > busyDiskCopy ? LogCopy::slow : LogCopy::quick;
}

void MemoryStore::keepLogShort(const sqlite::Connection& side) {
    // Under the lock, only what captures committed since the copy is left to copy, and the log is
    // made to start again at the next write, over its old pages: the file keeps its blocks, so
    // flushing it needs no journal commit of the file system (cutting it off, as the end of the
    // purge does, would make a capture wait for the disk each time).
    std::int64_t frames = 0;
    const LogCopy copy = copyLog(side, frames);
    if (copy == LogCopy::heldBack || (copy == LogCopy::slow && frames < longLogPages))
        return;
    auto guard = stepLock();
    side.prepare("PRAGMA wal_checkpoint(RESTART)").step();
}

bool MemoryStore::tryEmptyLog(const sqlite::Connection& side, bool evenIfSlow) {
    // The write-ahead log holds the pages that steps wrote and the old pages they replaced, until it
    // is copied into the file and emptied. Emptying it holds the store lock, so no capture writes
    // meanwhile; under it only what captures committed since the copy is left to copy, so cutting
    // it off costs little. While a reader of an older state keeps part of the log from being
    // copied, it cannot be emptied either: the lock is not taken, and all that piled up meanwhile
    // is copied outside it once the reader lets go.
    std::int64_t frames = 0;
    const LogCopy copy = copyLog(side, frames);
    if (copy == LogCopy::heldBack || (copy == LogCopy::slow && !evenIfSlow))
        return false;
    auto guard = stepLock();
    auto row = side.prepare("PRAGMA wal_checkpoint(TRUNCATE)");
    return row.step() && row.int64(0) == 0;
}

void MemoryStore::emptyLog(const sqlite::Connection& side) {
    // Readers that come and go keep the log from being cut off at once now and then: a short wait
    // for them under the lock. A busy disk is waited out for half the patience.
    sqlite3_busy_timeout(side.handle(), emptyLogReaderWaitMs);
    const auto began = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - began < emptyLogPatience) {
        if (tryEmptyLog(side, std::chrono::steady_clock::now() - began > emptyLogPatience / 2))
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // A log that still cannot be emptied leaves the purge unfinished, so the next open purges
    // again.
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

std::optional<std::string> MemoryStore::state(std::string_view key) {
    auto guard = lock();
    try {
        auto statement = prepare("SELECT value FROM state WHERE key = ?", {std::string(key)});
        std::optional<std::string> out;
        while (statement.step())
            if (!out)
                out = statement.text(0);
        return out;
    } catch (const StoreError&) {
        return std::nullopt;
    }
}

void MemoryStore::setState(std::string_view key, std::string_view value) {
    auto guard = lock();
    prepare(
        "INSERT INTO state(key, value) VALUES (?, ?) ON CONFLICT(key) DO UPDATE SET value = excluded.value",
        {std::string(key), std::string(value)})
        .run();
}

std::string MemoryStore::decimalSeconds(TimePoint t) {
    char buffer[64];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, dates::unixSeconds(t));
    return error == std::errc() ? std::string(buffer, end) : std::string();
}

std::optional<double> MemoryStore::parseDecimal(std::string_view text) {
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<ChunkCursor> MemoryStore::cursor(std::string_view key) {
    auto time = state(key);
    std::optional<double> seconds = time ? parseDecimal(*time) : std::nullopt;
    if (!seconds)
        return std::nullopt;
    ChunkCursor out{dates::fromUnixSeconds(*seconds), std::nullopt};
    if (auto idText = state(std::string(key) + "ID")) {
        std::int64_t id = 0;
        auto [end, error] = std::from_chars(idText->data(), idText->data() + idText->size(), id);
        if (error == std::errc() && end == idText->data() + idText->size())
            out.id = id;
    }
    return out;
}

void MemoryStore::setCursor(std::string_view key, const ChunkCursor& cursor) {
    setState(key, decimalSeconds(cursor.ts));
    std::string idKey = std::string(key) + "ID";
    if (cursor.id) {
        setState(idKey, std::to_string(*cursor.id));
    } else {
        auto guard = lock();
        prepare("DELETE FROM state WHERE key = ?", {idKey}).run();
    }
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

bool MemoryStore::hasTable(std::string_view name) {
    auto guard = lock();
    try {
        auto statement =
            prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?", {std::string(name)});
        bool found = false;
        while (statement.step())
            found = true;
        return found;
    } catch (const StoreError&) {
        return false;
    }
}

} // namespace kivro
