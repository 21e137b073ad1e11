#pragma once

#include "KivroCore/Memory/MemoryHit.h"
#include "KivroCore/Memory/Store/SQLite.h"
#include "KivroCore/Support/Dates.h"

#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <span>
#include <string_view>
#include <vector>

namespace kivro {

class MemoryStore;
class VectorCache;

// What the store's topic classes (capture, recall, knowledge) share: the store's one connection, its
// lock, its clock and the decoding of chunk rows. A topic object lives inside its store and is handed
// out by it; it holds no state of the file of its own.
class StorePart {
public:
    StorePart(const StorePart&) = delete;
    StorePart& operator=(const StorePart&) = delete;

protected:
    explicit StorePart(MemoryStore& store) : m_store(store) {}
    ~StorePart() = default;

    // The store's lock; see MemoryStore::lock.
    std::unique_lock<std::mutex> lock();
    // While a purge runs, a capture commits without flushing the log to the disk: the purge flushes
    // it after each of its steps, a moment later, and a capture that flushed it too would wait for
    // the disk behind the purge's writes. Held under the store lock, around a capture's commit.
    class LazyFlush final {
    public:
        explicit LazyFlush(StorePart& part);
        ~LazyFlush();
        LazyFlush(const LazyFlush&) = delete;
        LazyFlush& operator=(const LazyFlush&) = delete;

    private:
        MemoryStore* m_relaxed = nullptr;
    };
    sqlite::Statement prepare(std::string_view sql, std::span<const sqlite::Value> values = {});
    sqlite::Statement prepare(std::string_view sql, std::initializer_list<sqlite::Value> values) {
        return prepare(sql, std::span<const sqlite::Value>(values.begin(), values.size()));
    }
    std::int64_t lastInsertRowId() const;
    TimePoint now() const;
    const sqlite::Connection& connection() const;
    // See MemoryStore::openSideConnection.
    sqlite::Connection openSideConnection(int cacheKiB = 256) const;
    VectorCache& vectorCache();
    // The file has the (id, ts) index: an older one that a reader meets has not.
    bool hasTimeIndex() const;

    // A chunk row in the column order of storesql::hitColumns.
    static MemoryHit hitRow(const sqlite::Statement& row);
    // A search row: no app bundle (search results never carry it), the snippet in place of the text.
    static MemoryHit searchRow(const sqlite::Statement& row);
    static std::vector<MemoryHit> readHits(sqlite::Statement& statement);

    MemoryStore& m_store;
};

} // namespace kivro
