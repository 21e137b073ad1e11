#include "Kivro/Platform/KeyMonitor.h"

namespace kivro::Platform {

namespace backend {
std::unique_ptr<KeyMonitor> makeKeyMonitor();
}

namespace {
std::unique_ptr<KeyMonitor>& slot() {
    static std::unique_ptr<KeyMonitor> instance;
    return instance;
}
} // namespace

KeyMonitor& keyMonitor() {
    if (!slot())
        slot() = backend::makeKeyMonitor();
    return *slot();
}

void setKeyMonitor(std::unique_ptr<KeyMonitor> value) {
    slot() = std::move(value);
}

} // namespace kivro::Platform
