#include "KivroCore/Memory/MemoryStore.h"

#include "KivroCore/Memory/MemoryStoreSQL.h"
#include "KivroCore/Support/Files.h"

#include <sqlite3.h>

#include <array>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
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

} // namespace

MemoryStore::MemoryStore(const fs::path& url, bool readOnly, Clock clock)
    : m_url(url), m_clock(std::move(clock)), m_readOnly(readOnly) {
    if (!readOnly)
        prepareFiles(url);
    int flags = readOnly ? (SQLITE_OPEN_READONLY | SQLITE_OPEN_FULLMUTEX)
                         : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX);
    m_db = sqlite::Connection::open(url.string(), flags);
    sqlite3_busy_timeout(m_db.handle(), 2000);
    // SQLite opens lazily: a file that is not a database is only noticed at the first read. Find
    // out now, so it fails as an open and nothing is written over it.
    try {
        m_db.prepare("SELECT count(*) FROM sqlite_master").run();
    } catch (const StoreError& error) {
        throw StoreError::open(error.message());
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
            throw StoreError::open(sqlite3_errstr(SQLITE_READONLY));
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
}

MemoryStore::~MemoryStore() {
    stopPurger();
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
    auto db = sqlite::Connection::open(
        m_url.string(), (m_readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_FULLMUTEX);
    sqlite3_busy_timeout(db.handle(), 2000);
    db.exec("PRAGMA cache_size=-" + std::to_string(cacheKiB));
    return db;
}

void MemoryStore::deleteOrphanChunkVectors(const sqlite::Connection& reader) {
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

namespace {
// A chunk row in the column order of storesql::hitColumns; search rows leave out the app bundle
// (search results never carry it) and hold the snippet in place of the text.
MemoryStore::Hit decodeHit(const sqlite::Statement& row, bool withBundle) {
    const int shift = withBundle ? 0 : -1;
    MemoryStore::Hit hit;
    hit.chunkID = row.int64(0);
    hit.segmentID = row.int64(1);
    hit.app = row.text(2);
    if (withBundle)
        hit.appBundle = row.text(3);
    hit.window = row.text(4 + shift);
    hit.chat = row.optionalText(5 + shift);
    hit.domain = row.optionalText(6 + shift);
    hit.sender = row.optionalText(7 + shift);
    hit.fromMe = row.int64(8 + shift) != 0;
    hit.ts = dates::fromUnixSeconds(row.real(9 + shift));
    hit.snippet = row.text(10 + shift);
    return hit;
}
} // namespace

MemoryStore::Hit MemoryStore::hitRow(const sqlite::Statement& row) {
    return decodeHit(row, true);
}

MemoryStore::Hit MemoryStore::searchRow(const sqlite::Statement& row) {
    return decodeHit(row, false);
}

std::vector<MemoryStore::Hit> MemoryStore::readHits(sqlite::Statement& statement) {
    std::vector<Hit> out;
    while (statement.step())
        out.push_back(hitRow(statement));
    return out;
}

} // namespace kivro
