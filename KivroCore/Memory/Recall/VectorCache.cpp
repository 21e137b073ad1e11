#include "KivroCore/Memory/Recall/VectorCache.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <sys/mman.h>

namespace kivro {

namespace {
constexpr std::size_t kMinBlockEntries = 256;
constexpr std::size_t kMaxBlockEntries = 16384;
constexpr std::size_t kHugePage = 2 * 1024 * 1024;

std::uint64_t keyOf(VectorKind kind, std::int64_t ref) {
    return (static_cast<std::uint64_t>(ref) << 2) ^ static_cast<std::uint64_t>(kind);
}

// Large blocks ask for huge pages: filling a cache of a million vectors touches gigabytes, and one
// page fault per 4 KB cost more than reading the table.
float* allocateFloats(std::size_t count) {
    std::size_t bytes = std::max<std::size_t>(count, 1) * sizeof(float);
    if (bytes < kHugePage) {
        if (void* floats = std::malloc(bytes))
            return static_cast<float*>(floats);
        throw std::bad_alloc();
    }
    bytes = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    void* floats = std::aligned_alloc(kHugePage, bytes);
    if (!floats)
        throw std::bad_alloc();
    ::madvise(floats, bytes, MADV_HUGEPAGE);
    return static_cast<float*>(floats);
}
} // namespace

VectorCache::Block::Block(std::size_t entryCapacity, std::size_t floatCapacity)
    : m_entryCapacity(entryCapacity), m_floatCapacity(floatCapacity), m_kinds(new VectorKind[entryCapacity]),
      m_removed(new std::atomic<bool>[entryCapacity]), m_refs(new std::int64_t[entryCapacity]),
      m_offsets(new std::size_t[entryCapacity]), m_lengths(new std::uint32_t[entryCapacity]),
      m_floats(allocateFloats(floatCapacity)) {}

bool VectorCache::Block::hasRoom(std::size_t floats) const {
    return m_entries < m_entryCapacity && m_floatsUsed + floats <= m_floatCapacity;
}

void VectorCache::Block::append(std::size_t index, VectorKind kind, std::int64_t ref,
                                std::span<const float> vec) {
    m_kinds[index] = kind;
    m_removed[index].store(false, std::memory_order_relaxed);
    m_refs[index] = ref;
    m_offsets[index] = m_floatsUsed;
    m_lengths[index] = static_cast<std::uint32_t>(vec.size());
    if (!vec.empty())
        std::memcpy(m_floats.get() + m_floatsUsed, vec.data(), vec.size() * sizeof(float));
    m_floatsUsed += vec.size();
    m_entries = index + 1;
}

VectorCache::VectorCache() = default;
VectorCache::~VectorCache() = default;

std::optional<VectorCache::Snapshot> VectorCache::snapshot() const {
    if (m_state != State::loaded)
        return std::nullopt;
    Snapshot out;
    out.m_blocks.reserve(m_blocks.size());
    for (std::size_t i = 0; i < m_blocks.size(); ++i)
        out.m_blocks.emplace_back(m_blocks[i], m_counts[i]);
    return out;
}

VectorCache::Ticket VectorCache::beginLoad() {
    clear();
    m_state = State::loading;
    return ++m_ticket;
}

void VectorCache::appendLoaded(VectorKind kind, std::int64_t ref, std::span<const float> vec) {
    // Already there: put while loading, after this row was written, so at least as new. Removed
    // while loading: the row may have been read before it was deleted.
    const auto key = keyOf(kind, ref);
    if (m_where.contains(key) || m_removedWhileLoading.contains(key))
        return;
    append(kind, ref, vec);
}

void VectorCache::finishLoad() {
    m_state = State::loaded;
    m_removedWhileLoading = {};
    m_loadEnded.notify_all();
}

void VectorCache::invalidate() {
    bool wasLoading = m_state == State::loading;
    clear();
    m_state = State::empty;
    ++m_ticket;
    if (wasLoading)
        m_loadEnded.notify_all();
}

void VectorCache::clear() {
    m_blocks.clear();
    m_counts.clear();
    m_where.clear();
    m_removedWhileLoading = {};
    m_removed = 0;
}

void VectorCache::put(VectorKind kind, std::int64_t ref, std::span<const float> vec) {
    if (m_state == State::empty)
        return;
    if (m_where.contains(keyOf(kind, ref))) {
        invalidate();
        return;
    }
    append(kind, ref, vec);
}

void VectorCache::remove(VectorKind kind, std::span<const std::int64_t> refs) {
    if (m_state == State::empty)
        return;
    for (std::int64_t ref : refs) {
        if (m_state == State::loading)
            m_removedWhileLoading.insert(keyOf(kind, ref));
        auto it = m_where.find(keyOf(kind, ref));
        if (it == m_where.end())
            continue;
        m_blocks[it->second.block]->markRemoved(it->second.index);
        m_where.erase(it);
        ++m_removed;
    }
    // Marked entries still hold their floats; once they are many, a fresh load costs less memory.
    if (m_removed > std::max<std::size_t>(4096, m_where.size() / 4))
        invalidate();
}

void VectorCache::append(VectorKind kind, std::int64_t ref, std::span<const float> vec) {
    if (m_blocks.empty() || !m_blocks.back()->hasRoom(vec.size())) {
        // Blocks grow with the cache, so appends stay cheap and small caches stay small.
        std::size_t entries = std::clamp(m_where.size() / 4, kMinBlockEntries, kMaxBlockEntries);
        const std::size_t length = std::max<std::size_t>(vec.size(), 1);
        std::size_t floats = entries * length;
        // A large block is a whole number of huge pages, filled to its end, so only the last block's
        // last page is ever partly used.
        if (floats * sizeof(float) >= kHugePage) {
            constexpr std::size_t hugeFloats = kHugePage / sizeof(float);
            floats = (floats + hugeFloats - 1) / hugeFloats * hugeFloats;
            entries = floats / length;
        }
        m_blocks.push_back(std::make_shared<Block>(entries, floats));
        m_counts.push_back(0);
    }
    m_where.emplace(keyOf(kind, ref), Place{static_cast<std::uint32_t>(m_blocks.size() - 1),
                                            static_cast<std::uint32_t>(m_counts.back())});
    m_blocks.back()->append(m_counts.back(), kind, ref, vec);
    ++m_counts.back();
}

} // namespace kivro
