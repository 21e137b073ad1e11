#include "Kivro/Platform/KeyMonitor.h"

namespace kivro {

QString KeyMonitor::name(SpecialKey key) {
    return key == SpecialKey::rightCtrl ? QStringLiteral("right Ctrl") : QStringLiteral("right Alt");
}

namespace Platform {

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

} // namespace Platform

} // namespace kivro
