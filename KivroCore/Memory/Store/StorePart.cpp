#include "KivroCore/Memory/Store/StorePart.h"

#include "KivroCore/Memory/Store/MemoryStore.h"

namespace kivro {

std::unique_lock<std::mutex> StorePart::lock() {
    return m_store.lock();
}

StorePart::LazyFlush::LazyFlush(StorePart& part) {
    if (part.m_store.setLazyFlush(true))
        m_relaxed = &part.m_store;
}

StorePart::LazyFlush::~LazyFlush() {
    if (m_relaxed)
        m_relaxed->setLazyFlush(false);
}

sqlite::Statement StorePart::prepare(std::string_view sql, std::span<const sqlite::Value> values) {
    return m_store.prepare(sql, values);
}

std::int64_t StorePart::lastInsertRowId() const {
    return m_store.m_db.lastInsertRowId();
}

TimePoint StorePart::now() const {
    return m_store.now();
}

const sqlite::Connection& StorePart::connection() const {
    return m_store.m_db;
}

sqlite::Connection StorePart::openSideConnection(int cacheKiB) const {
    return m_store.openSideConnection(cacheKiB);
}

VectorCache& StorePart::vectorCache() {
    return m_store.m_vectorCache;
}

bool StorePart::hasTimeIndex() const {
    return m_store.m_hasTimeIndex;
}

namespace {
// A chunk row in the column order of storesql::hitColumns; search rows leave out the app bundle
// (search results never carry it) and hold the snippet in place of the text.
MemoryHit decodeHit(const sqlite::Statement& row, bool withBundle) {
    const int shift = withBundle ? 0 : -1;
    MemoryHit hit;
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

MemoryHit StorePart::hitRow(const sqlite::Statement& row) {
    return decodeHit(row, true);
}

MemoryHit StorePart::searchRow(const sqlite::Statement& row) {
    return decodeHit(row, false);
}

std::vector<MemoryHit> StorePart::readHits(sqlite::Statement& statement) {
    std::vector<MemoryHit> out;
    while (statement.step())
        out.push_back(hitRow(statement));
    return out;
}

} // namespace kivro
