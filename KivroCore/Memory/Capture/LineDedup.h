#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace kivro {

// Remembers which lines of one window were already stored, so each capture keeps only new ones.
// Lines that differ only in letter case or spacing are the same line. It holds the hashes of the
// most recent `capacity` distinct lines and forgets the oldest first; a line seen again does not
// refresh its place. A plain value: copy it, use it, store it back.
class LineDedup final {
public:
    // Throws std::invalid_argument when capacity is less than 1.
    explicit LineDedup(int capacity);

    int capacity() const { return m_capacity; }

    // The lines not seen before, in their order, trimmed at both ends; remembers them. A line
    // shorter than 2 characters once normalised is neither returned nor remembered.
    std::vector<std::string> fresh(const std::vector<std::string>& lines);

private:
    static std::string normalize(std::string_view line);
    void remember(uint64_t hash);

    std::unordered_set<uint64_t> m_seen;
    std::vector<uint64_t> m_order;
    std::size_t m_head = 0;
    int m_capacity;
};

} // namespace kivro
