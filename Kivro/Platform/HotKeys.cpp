#include "Kivro/Platform/HotKeys.h"

namespace kivro::Platform {

namespace backend {
std::unique_ptr<HotKeys> makeHotKeys();
}

namespace {
std::unique_ptr<HotKeys>& slot() {
    static std::unique_ptr<HotKeys> instance;
    return instance;
}
} // namespace

HotKeys& hotKeys() {
    if (!slot())
        slot() = backend::makeHotKeys();
    return *slot();
}

void setHotKeys(std::unique_ptr<HotKeys> value) {
    slot() = std::move(value);
}

} // namespace kivro::Platform
