#pragma once

#include "Kivro/Platform/Clock.h"

namespace kivro {

// The steady clock and QTimer; boot-time timer descriptors where sleep must count.
class SystemClock final : public Clock {
public:
    double now() const override;
    std::unique_ptr<ClockTimer> schedule(double seconds, bool repeating, std::function<void()> fn) override;
    // A boot-time timer descriptor: the kernel counts suspended time, which QTimer does not.
    std::unique_ptr<ClockTimer> scheduleCountingSleep(double seconds, std::function<void()> fn) override;
};

} // namespace kivro
