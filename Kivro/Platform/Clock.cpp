#include "Kivro/Platform/Clock.h"

#include <chrono>

namespace kivro {

double Clock::date() const {
    // 2001-01-01 00:00 UTC in seconds since 1970.
    constexpr double kReferenceEpoch = 978307200.0;
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count() - kReferenceEpoch;
}

} // namespace kivro
