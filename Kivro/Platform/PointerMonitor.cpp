#include "Kivro/Platform/PointerMonitor.h"

namespace kivro::Platform {

namespace backend {
std::unique_ptr<PointerMonitor> makePointerMonitor();
}

namespace {
std::unique_ptr<PointerMonitor>& slot() {
    static std::unique_ptr<PointerMonitor> instance;
    return instance;
}
} // namespace

PointerMonitor& pointerMonitor() {
    if (!slot())
        slot() = backend::makePointerMonitor();
    return *slot();
}

void setPointerMonitor(std::unique_ptr<PointerMonitor> value) {
    slot() = std::move(value);
}

} // namespace kivro::Platform
