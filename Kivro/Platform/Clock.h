#pragma once

#include "Kivro/Platform/Service.h"

#include <functional>
#include <memory>

namespace kivro {

// A pending callback of a Clock; destroying it cancels the callback.
class ClockTimer {
public:
    virtual ~ClockTimer() = default;
};

// Monotonic time and timers on the GUI thread. The notch, the special key and the HUD take their
// delays from here, so tests can run them on a clock they advance by hand.
class Clock {
public:
    virtual ~Clock() = default;

    // Seconds on a monotonic clock; only differences mean anything.
    virtual double now() const = 0;
    // Wall-clock time in seconds since 2001-01-01 00:00 UTC, the app's date epoch; it may jump.
    virtual double date() const;

    // Calls `fn` on the GUI thread after `seconds` (then every `seconds` when `repeating`) until the
    // returned timer is destroyed. Destroying the timer from inside `fn` is allowed.
    [[nodiscard]] virtual std::unique_ptr<ClockTimer> schedule(double seconds, bool repeating,
                                                               std::function<void()> fn) = 0;

    // A one-shot whose `seconds` include time the machine spends suspended, for deadlines that a
    // peer keeps in real time. Otherwise like schedule().
    [[nodiscard]] virtual std::unique_ptr<ClockTimer> scheduleCountingSleep(double seconds,
                                                                            std::function<void()> fn) {
        return schedule(seconds, false, std::move(fn));
    }
};

namespace Platform {
template <> std::unique_ptr<Clock> backend::make<Clock>();
inline Clock& clock() {
    return service<Clock>();
}
inline void setClock(std::unique_ptr<Clock> clock) {
    setService(std::move(clock));
}
} // namespace Platform

} // namespace kivro
