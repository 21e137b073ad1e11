#pragma once

#include "Kivro/Platform/Clock.h"

#include <cstdint>
#include <map>
#include <memory>

namespace kivro {

// A clock that only moves when told to. Timers fire inside advance(), in order of due time.
class FakeClock final : public Clock {
public:
    explicit FakeClock(double start = 1000.0);

    double now() const override;
    // Moves with now(); starts at 2026-06-15 12:00 UTC unless set.
    double date() const override;
    void setDate(double referenceSeconds);
    std::unique_ptr<ClockTimer> schedule(double seconds, bool repeating, std::function<void()> fn) override;

    // Moves time forward by `seconds`, running every timer that falls due on the way.
    void advance(double seconds);
    // Timers scheduled and not yet cancelled or (for one-shots) fired.
    int pendingCount() const;

private:
    struct Entry {
        double due;
        double interval;
        bool repeating;
        std::function<void()> fn;
    };
    struct State {
        double now = 0;
        double dateOffset = 0;
        std::uint64_t nextId = 1;
        std::map<std::uint64_t, Entry> entries;
    };
    std::shared_ptr<State> m_state;
};

} // namespace kivro
