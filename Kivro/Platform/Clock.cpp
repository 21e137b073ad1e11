#include "Kivro/Platform/Clock.h"

namespace kivro::Platform {

namespace backend {
std::unique_ptr<Clock> makeClock();
}

namespace {
std::unique_ptr<Clock>& slot() {
    static std::unique_ptr<Clock> instance;
    return instance;
}
} // namespace

Clock& clock() {
    if (!slot())
        slot() = backend::makeClock();
    return *slot();
}

void setClock(std::unique_ptr<Clock> clock) {
    slot() = std::move(clock);
}

} // namespace kivro::Platform
