#include "Kivro/Platform/LockEvents.h"

namespace kivro::Platform {

namespace backend {
std::unique_ptr<LockEvents> makeLockEvents();
}

namespace {
std::unique_ptr<LockEvents>& slot() {
    static std::unique_ptr<LockEvents> instance;
    return instance;
}
} // namespace

LockEvents& lockEvents() {
    if (!slot())
        slot() = backend::makeLockEvents();
    return *slot();
}

void setLockEvents(std::unique_ptr<LockEvents> lock) {
    slot() = std::move(lock);
}

} // namespace kivro::Platform
