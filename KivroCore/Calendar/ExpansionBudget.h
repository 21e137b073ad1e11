#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace kivro {

// The work a calendar expansion may do, in steps: one candidate time looked at or one question to
// the recurrence library. Counted, so the same files give the same answer; one budget per
// calendar and one per reload keep any file, however its rules are written, from holding up the
// others for long. A deadline bounds it in time as well, for a machine far slower than the
// count allows for, and a stop flag ends it at once when the app quits.
class ExpansionBudget final {
public:
    using Clock = std::chrono::steady_clock;

    explicit ExpansionBudget(std::uint64_t steps, Clock::time_point deadline = Clock::time_point::max(),
                             const std::atomic<bool>* stop = nullptr)
        : m_left(steps), m_deadline(deadline), m_stop(stop) {}

    // Spends `steps`; false, and nothing left from then on, when fewer remained, the deadline
    // passed or the stop flag is set.
    bool take(std::uint64_t steps = 1) {
        if (m_exhausted || steps > m_left || stopped()) {
            m_exhausted = true;
            m_left = 0;
            return false;
        }
        m_left -= steps;
        return true;
    }

    bool exhausted() const { return m_exhausted; }
    std::uint64_t left() const { return m_left; }
    Clock::time_point deadline() const { return m_deadline; }
    const std::atomic<bool>* stopFlag() const { return m_stop; }

private:
    // The clock is read every few steps: a step takes microseconds.
    static constexpr unsigned kStepsPerLook = 16;

    bool stopped() {
        if (m_stop && m_stop->load(std::memory_order_relaxed))
            return true;
        if (m_deadline == Clock::time_point::max() || ++m_sinceLook < kStepsPerLook)
            return false;
        m_sinceLook = 0;
        return Clock::now() >= m_deadline;
    }

    std::uint64_t m_left;
    Clock::time_point m_deadline;
    const std::atomic<bool>* m_stop;
    unsigned m_sinceLook = kStepsPerLook - 1; // the first step looks
    bool m_exhausted = false;
};

} // namespace kivro
