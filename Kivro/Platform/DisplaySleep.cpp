#include "Kivro/Platform/DisplaySleep.h"

namespace kivro::Platform {

namespace backend {
std::unique_ptr<DisplaySleep> makeDisplaySleep();
}

namespace {
std::unique_ptr<DisplaySleep>& slot() {
    static std::unique_ptr<DisplaySleep> instance;
    return instance;
}
} // namespace

DisplaySleep& displaySleep() {
    if (!slot())
        slot() = backend::makeDisplaySleep();
    return *slot();
}

void setDisplaySleep(std::unique_ptr<DisplaySleep> sleep) {
    slot() = std::move(sleep);
}

} // namespace kivro::Platform
