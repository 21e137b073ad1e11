#include "Kivro/Platform/ScreenCapture.h"

#include <mutex>

namespace kivro::Platform {

namespace backend {
std::unique_ptr<ScreenCapture> makeScreenCapture();
}

namespace {
std::unique_ptr<ScreenCapture>& slot() {
    static std::unique_ptr<ScreenCapture> instance;
    return instance;
}
std::mutex& slotMutex() {
    static std::mutex mutex;
    return mutex;
}
} // namespace

ScreenCapture& screenCapture() {
    std::lock_guard lock(slotMutex());
    if (!slot())
        slot() = backend::makeScreenCapture();
    return *slot();
}

void setScreenCapture(std::unique_ptr<ScreenCapture> capture) {
    std::lock_guard lock(slotMutex());
    slot() = std::move(capture);
}

} // namespace kivro::Platform
