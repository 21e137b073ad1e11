#include "Kivro/Platform/SystemClipboard.h"

namespace kivro::Platform {

namespace backend {
std::unique_ptr<SystemClipboard> makeSystemClipboard();
}

namespace {
std::unique_ptr<SystemClipboard>& slot() {
    static std::unique_ptr<SystemClipboard> instance;
    return instance;
}
} // namespace

SystemClipboard& systemClipboard() {
    if (!slot())
        slot() = backend::makeSystemClipboard();
    return *slot();
}

void setSystemClipboard(std::unique_ptr<SystemClipboard> value) {
    slot() = std::move(value);
}

} // namespace kivro::Platform
