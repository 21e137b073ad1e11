#pragma once

#include "KivroCore/Memory/VectorMath.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <unordered_set>
#include <utility>
#include <vector>

namespace kivro {

// The memory store's in-memory copy of the `vectors` table, with its own lock.
//
// Vectors live in large fixed-capacity blocks that only ever grow at their end, so a search takes a
// snapshot (the blocks and how many entries each held) under the lock and scores outside it while
// new vectors are appended. Replacing or removing a vector drops the whole copy; the next search
// loads it again.
class VectorCache final {
public:
    struct Entry {
        VectorKind kind = VectorKind::chunk;
        std::int64_t ref = 0;
        std::vector<float> vec;
    };

    class Block;

    // What a search sees: every entry loaded or appended before it was taken.
    class Snapshot final {
    public:
        template <typename F> void forEach(F&& visit) const; // visit(kind, ref, span<const float>)
        std::size_t size() const;

    private:
        friend class VectorCache;
        std::vector<std::pair<std::shared_ptr<const Block>, std::size_t>> m_blocks;
    };

    VectorCache();
    ~VectorCache();
    VectorCache(const VectorCache&) = delete;
    VectorCache& operator=(const VectorCache&) = delete;

    // The lock; the store takes its own lock first whenever it holds both.
    std::mutex& mutex() const { return m_mutex; }

    // The following expect the caller to hold mutex().
    bool isLoaded() const { return m_loaded; }
    std::optional<Snapshot> snapshot() const;
    void load(std::vector<Entry> entries);
    void invalidate();
    // Adds a vector to a loaded copy; a vector for a (kind, ref) already there drops the copy.
    void put(VectorKind kind, std::int64_t ref, std::span<const float> vec);

private:
    void append(VectorKind kind, std::int64_t ref, std::span<const float> vec);

    mutable std::mutex m_mutex;
    bool m_loaded = false;
    std::vector<std::shared_ptr<Block>> m_blocks;
    std::vector<std::size_t> m_counts;
    std::unordered_set<std::uint64_t> m_keys;
};

class VectorCache::Block final {
public:
    Block(std::size_t entryCapacity, std::size_t floatCapacity);

    bool hasRoom(std::size_t floats) const;
    // Writes past every index a snapshot may hold; the caller publishes the new count under the lock.
    void append(std::size_t index, VectorKind kind, std::int64_t ref, std::span<const float> vec);

    VectorKind kind(std::size_t i) const { return m_kinds[i]; }
    std::int64_t ref(std::size_t i) const { return m_refs[i]; }
    std::span<const float> vec(std::size_t i) const { return {m_floats.get() + m_offsets[i], m_lengths[i]}; }

private:
    std::size_t m_entryCapacity;
    std::size_t m_floatCapacity;
    std::size_t m_entries = 0;
    std::size_t m_floatsUsed = 0;
    std::unique_ptr<VectorKind[]> m_kinds;
    std::unique_ptr<std::int64_t[]> m_refs;
    std::unique_ptr<std::size_t[]> m_offsets;
    std::unique_ptr<std::uint32_t[]> m_lengths;
    std::unique_ptr<float[]> m_floats;
};

template <typename F> void VectorCache::Snapshot::forEach(F&& visit) const {
    for (const auto& [block, count] : m_blocks)
        for (std::size_t i = 0; i < count; ++i)
            visit(block->kind(i), block->ref(i), block->vec(i));
}

} // namespace kivro
