#include "Kivro/Platform/fake/FakeClock.h"

#include <algorithm>

namespace kivro {

namespace {
// Sums of decimal steps are not exact; a timer due within this of the target still fires.
constexpr double kEpsilon = 1e-9;

class FakeTimer final : public ClockTimer {
public:
    FakeTimer(std::weak_ptr<void> state, std::function<void()> cancel)
        : m_state(std::move(state)), m_cancel(std::move(cancel)) {}
    ~FakeTimer() override {
        if (!m_state.expired())
            m_cancel();
    }

private:
    std::weak_ptr<void> m_state;
    std::function<void()> m_cancel;
};
} // namespace

namespace {
// 2026-06-15 12:00:00 UTC in seconds since 2001.
constexpr double kDefaultDate = 803217600.0;
} // namespace

FakeClock::FakeClock(double start) : m_state(std::make_shared<State>()) {
    m_state->now = start;
    m_state->dateOffset = kDefaultDate - start;
}

double FakeClock::date() const {
    return m_state->now + m_state->dateOffset;
}

void FakeClock::setDate(double referenceSeconds) {
    m_state->dateOffset = referenceSeconds - m_state->now;
}

double FakeClock::now() const {
    return m_state->now;
}

std::unique_ptr<ClockTimer> FakeClock::schedule(double seconds, bool repeating, std::function<void()> fn) {
    const std::uint64_t id = m_state->nextId++;
    const double interval = std::max(seconds, 0.0);
    m_state->entries[id] = Entry{m_state->now + interval, interval, repeating, std::move(fn)};
    State* raw = m_state.get();
    return std::make_unique<FakeTimer>(m_state, [raw, id] { raw->entries.erase(id); });
}

void FakeClock::advance(double seconds) {
    const double target = m_state->now + std::max(seconds, 0.0);
    for (;;) {
        auto next = m_state->entries.end();
        for (auto it = m_state->entries.begin(); it != m_state->entries.end(); ++it) {
            if (it->second.due <= target + kEpsilon &&
                (next == m_state->entries.end() || it->second.due < next->second.due))
                next = it;
        }
        if (next == m_state->entries.end())
            break;
        m_state->now = std::max(m_state->now, next->second.due);
        auto fn = next->second.fn;
        if (next->second.repeating && next->second.interval > 0)
            next->second.due += next->second.interval;
        else
            m_state->entries.erase(next);
        fn();
    }
    m_state->now = std::max(m_state->now, target);
}

int FakeClock::pendingCount() const {
    return static_cast<int>(m_state->entries.size());
}

} // namespace kivro
