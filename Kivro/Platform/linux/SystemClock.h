#pragma once

#include "Kivro/Platform/Clock.h"

namespace kivro {

// The steady clock and QTimer.
class SystemClock final : public Clock {
public:
    double now() const override;
    std::unique_ptr<ClockTimer> schedule(double seconds, bool repeating, std::function<void()> fn) override;
};

} // namespace kivro
