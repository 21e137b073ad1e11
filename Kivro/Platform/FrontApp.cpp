#include "Kivro/Platform/FrontApp.h"

#include <mutex>

namespace kivro::Platform {

namespace backend {
std::unique_ptr<FrontApp> makeFrontApp();
std::unique_ptr<ScreenLock> makeScreenLock();
} // namespace backend

namespace {
std::unique_ptr<FrontApp>& frontSlot() {
    static std::unique_ptr<FrontApp> instance;
    return instance;
}
std::unique_ptr<ScreenLock>& lockSlot() {
    static std::unique_ptr<ScreenLock> instance;
    return instance;
}
std::mutex& lockSlotMutex() {
    static std::mutex m;
    return m;
}
} // namespace

FrontApp& frontApp() {
    if (!frontSlot())
        frontSlot() = backend::makeFrontApp();
    return *frontSlot();
}

void setFrontApp(std::unique_ptr<FrontApp> value) {
    frontSlot() = std::move(value);
}

ScreenLock& screenLock() {
    // The capture engine asks from its own thread.
    std::lock_guard guard(lockSlotMutex());
    if (!lockSlot())
        lockSlot() = backend::makeScreenLock();
    return *lockSlot();
}

void setScreenLock(std::unique_ptr<ScreenLock> value) {
    std::lock_guard guard(lockSlotMutex());
    lockSlot() = std::move(value);
}

} // namespace kivro::Platform
