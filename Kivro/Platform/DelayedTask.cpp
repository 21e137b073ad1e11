#include "Kivro/Platform/DelayedTask.h"

namespace kivro {

void DelayedTask::start(double seconds, std::function<void()> fn) {
    m_timer = Platform::clock().schedule(seconds, false, [this, fn = std::move(fn)] {
        auto run = fn; // `fn` dies with the timer reset below
        m_timer.reset();
        run();
    });
}

} // namespace kivro
