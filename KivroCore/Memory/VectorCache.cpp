#include "KivroCore/Memory/VectorCache.h"

#include <algorithm>
#include <cstring>

namespace kivro {

namespace {
constexpr std::size_t kMinBlockEntries = 256;
constexpr std::size_t kMaxBlockEntries = 65536;

std::uint64_t keyOf(VectorKind kind, std::int64_t ref) {
    return (static_cast<std::uint64_t>(ref) << 2) ^ static_cast<std::uint64_t>(kind);
}
} // namespace

VectorCache::Block::Block(std::size_t entryCapacity, std::size_t floatCapacity)
    : m_entryCapacity(entryCapacity), m_floatCapacity(floatCapacity), m_kinds(new VectorKind[entryCapacity]),
      m_refs(new std::int64_t[entryCapacity]), m_offsets(new std::size_t[entryCapacity]),
      m_lengths(new std::uint32_t[entryCapacity]),
      m_floats(new float[std::max<std::size_t>(floatCapacity, 1)]) {}

bool VectorCache::Block::hasRoom(std::size_t floats) const {
    return m_entries < m_entryCapacity && m_floatsUsed + floats <= m_floatCapacity;
}

void VectorCache::Block::append(std::size_t index, VectorKind kind, std::int64_t ref,
                                std::span<const float> vec) {
    m_kinds[index] = kind;
    m_refs[index] = ref;
    m_offsets[index] = m_floatsUsed;
    m_lengths[index] = static_cast<std::uint32_t>(vec.size());
    if (!vec.empty())
        std::memcpy(m_floats.get() + m_floatsUsed, vec.data(), vec.size() * sizeof(float));
    m_floatsUsed += vec.size();
    m_entries = index + 1;
}

std::size_t VectorCache::Snapshot::size() const {
    std::size_t n = 0;
    for (const auto& block : m_blocks)
        n += block.second;
    return n;
}

VectorCache::VectorCache() = default;
VectorCache::~VectorCache() = default;

std::optional<VectorCache::Snapshot> VectorCache::snapshot() const {
    if (!m_loaded)
        return std::nullopt;
    Snapshot out;
    out.m_blocks.reserve(m_blocks.size());
    for (std::size_t i = 0; i < m_blocks.size(); ++i)
        out.m_blocks.emplace_back(m_blocks[i], m_counts[i]);
    return out;
}

void VectorCache::load(std::vector<Entry> entries) {
    invalidate();
    m_keys.reserve(entries.size());
    std::size_t floats = 0;
    for (const Entry& entry : entries)
        floats += entry.vec.size();
    if (!entries.empty()) {
        m_blocks.push_back(std::make_shared<Block>(entries.size(), floats));
        m_counts.push_back(0);
    }
    for (const Entry& entry : entries) {
        m_keys.insert(keyOf(entry.kind, entry.ref));
        append(entry.kind, entry.ref, entry.vec);
    }
    m_loaded = true;
}

void VectorCache::invalidate() {
    m_loaded = false;
    m_blocks.clear();
    m_counts.clear();
    m_keys.clear();
}

void VectorCache::put(VectorKind kind, std::int64_t ref, std::span<const float> vec) {
    if (!m_loaded)
        return;
    if (!m_keys.insert(keyOf(kind, ref)).second) {
        invalidate();
        return;
    }
    append(kind, ref, vec);
}

void VectorCache::append(VectorKind kind, std::int64_t ref, std::span<const float> vec) {
    if (m_blocks.empty() || !m_blocks.back()->hasRoom(vec.size())) {
        // Blocks grow with the cache, so appends stay cheap and small caches stay small.
        std::size_t entries = std::clamp(m_keys.size() / 4, kMinBlockEntries, kMaxBlockEntries);
        std::size_t floats = entries * std::max<std::size_t>(vec.size(), 1);
        m_blocks.push_back(std::make_shared<Block>(entries, floats));
        m_counts.push_back(0);
    }
    m_blocks.back()->append(m_counts.back(), kind, ref, vec);
    ++m_counts.back();
}

} // namespace kivro
