#pragma once

#include <cstdint>

namespace kivro {

// The work a calendar expansion may do, in steps: one candidate time looked at or one question to
// the recurrence library. Counted, not timed, so the same files always give the same answer; one
// budget per calendar and one per reload keep any file, however its rules are written, from
// holding up the others for long.
class ExpansionBudget final {
public:
    explicit ExpansionBudget(std::uint64_t steps) : m_left(steps) {}

    // Spends `steps`; false, and nothing left from then on, when fewer remained.
    bool take(std::uint64_t steps = 1) {
        if (m_exhausted || steps > m_left) {
            m_exhausted = true;
            m_left = 0;
            return false;
        }
        m_left -= steps;
        return true;
    }

    bool exhausted() const { return m_exhausted; }
    std::uint64_t left() const { return m_left; }

private:
    std::uint64_t m_left;
    bool m_exhausted = false;
};

} // namespace kivro
