#pragma once

#include "KivroCore/Memory/Recall/VectorMath.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace kivro {

// The memory store's in-memory copy of the `vectors` table, with its own lock.
//
// Vectors live in large fixed-capacity blocks that only ever grow at their end, so a search takes a
// snapshot (the blocks and how many entries each held) under the lock and scores outside it while
// new vectors are appended. Removing a vector only marks it, so scans in progress stay valid;
// replacing one drops the whole copy, and the next search loads it again.
//
// The copy is filled in steps (beginLoad, appendLoaded, finishLoad) so that whoever reads the table
// can let go of its own lock between steps, or read it through another connection holding no lock.
// Vectors put or removed meanwhile change the partial copy like a loaded one; a row that a step
// appends for a vector already there, or for one removed since the load began, is skipped, as the
// row may have been read before that change.
class VectorCache final {
public:
    class Block;

    // What a search sees: every entry loaded or appended before it was taken and not removed since.
    class Snapshot final {
    public:
        template <typename F> void forEach(F&& visit) const; // visit(kind, ref, span<const float>)

    private:
        friend class VectorCache;
        std::vector<std::pair<std::shared_ptr<const Block>, std::size_t>> m_blocks;
    };

    // Where a load stands; a load whose ticket is stale was overtaken by invalidate().
    using Ticket = std::uint64_t;

    VectorCache();
    ~VectorCache();
    VectorCache(const VectorCache&) = delete;
    VectorCache& operator=(const VectorCache&) = delete;

    // The lock; the store takes its own lock first whenever it holds both.
    std::mutex& mutex() const { return m_mutex; }
    // Signalled, under mutex(), when a load finishes or is dropped.
    std::condition_variable& loadEnded() const { return m_loadEnded; }

    // The following expect the caller to hold mutex().
    bool isLoading() const { return m_state == State::loading; }
    std::optional<Snapshot> snapshot() const;
    // Starts filling an empty copy; only the holder of the ticket may append to it.
    Ticket beginLoad();
    bool isCurrent(Ticket ticket) const { return m_state == State::loading && ticket == m_ticket; }
    void appendLoaded(VectorKind kind, std::int64_t ref, std::span<const float> vec);
    void finishLoad();
    void invalidate();
    // Adds a vector to a loaded or loading copy; a vector for a (kind, ref) already there drops it.
    void put(VectorKind kind, std::int64_t ref, std::span<const float> vec);
    void remove(VectorKind kind, std::span<const std::int64_t> refs);
    // Entries not removed.
    std::size_t count() const { return m_where.size(); }

private:
    enum class State { empty, loading, loaded };
    struct Place {
        std::uint32_t block;
        std::uint32_t index;
    };

    void append(VectorKind kind, std::int64_t ref, std::span<const float> vec);
    void clear();

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_loadEnded;
    State m_state = State::empty;
    Ticket m_ticket = 0;
    std::vector<std::shared_ptr<Block>> m_blocks;
    std::vector<std::size_t> m_counts;
    std::unordered_map<std::uint64_t, Place> m_where;
    std::unordered_set<std::uint64_t> m_removedWhileLoading;
    std::size_t m_removed = 0;
};

class VectorCache::Block final {
public:
    Block(std::size_t entryCapacity, std::size_t floatCapacity);

    bool hasRoom(std::size_t floats) const;
    // Writes past every index a snapshot may hold; the caller publishes the new count under the lock.
    void append(std::size_t index, VectorKind kind, std::int64_t ref, std::span<const float> vec);
    // Scans already under way may still see the entry or not; later ones skip it.
    void markRemoved(std::size_t i) { m_removed[i].store(true, std::memory_order_relaxed); }

    bool removed(std::size_t i) const { return m_removed[i].load(std::memory_order_relaxed); }
    VectorKind kind(std::size_t i) const { return m_kinds[i]; }
    std::int64_t ref(std::size_t i) const { return m_refs[i]; }
    std::span<const float> vec(std::size_t i) const { return {m_floats.get() + m_offsets[i], m_lengths[i]}; }

private:
    std::size_t m_entryCapacity;
    std::size_t m_floatCapacity;
    std::size_t m_entries = 0;
    std::size_t m_floatsUsed = 0;
    std::unique_ptr<VectorKind[]> m_kinds;
    std::unique_ptr<std::atomic<bool>[]> m_removed;
    std::unique_ptr<std::int64_t[]> m_refs;
    std::unique_ptr<std::size_t[]> m_offsets;
    std::unique_ptr<std::uint32_t[]> m_lengths;
    struct FreeFloats {
        void operator()(float* floats) const { std::free(floats); }
    };
    // Left uninitialised: capacity never written is never touched, so it costs address space only.
    std::unique_ptr<float[], FreeFloats> m_floats;
};

template <typename F> void VectorCache::Snapshot::forEach(F&& visit) const {
    for (const auto& [block, count] : m_blocks)
        for (std::size_t i = 0; i < count; ++i)
            if (!block->removed(i))
                visit(block->kind(i), block->ref(i), block->vec(i));
}

} // namespace kivro
