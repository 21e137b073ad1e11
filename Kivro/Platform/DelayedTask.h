#pragma once

#include "Kivro/Platform/Clock.h"

#include <functional>
#include <memory>

namespace kivro {

// A cancellable one-shot task on the process clock: starting it again replaces the pending run,
// and destroying the owner cancels it, so a stale task can never act.
class DelayedTask final {
public:
    DelayedTask() = default;
    DelayedTask(const DelayedTask&) = delete;
    DelayedTask& operator=(const DelayedTask&) = delete;

    void start(double seconds, std::function<void()> fn);
    void cancel() { m_timer.reset(); }
    // True from start() until the task has run or was cancelled; false while its function runs.
    bool isPending() const { return m_timer != nullptr; }

private:
    std::unique_ptr<ClockTimer> m_timer;
};

} // namespace kivro
