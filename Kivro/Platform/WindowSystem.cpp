#include "Kivro/Platform/WindowSystem.h"

namespace kivro::Platform {

namespace backend {
std::unique_ptr<WindowSystem> makeWindowSystem();
}

namespace {
std::unique_ptr<WindowSystem>& slot() {
    static std::unique_ptr<WindowSystem> instance;
    return instance;
}
} // namespace

WindowSystem& windowSystem() {
    if (!slot())
        slot() = backend::makeWindowSystem();
    return *slot();
}

void setWindowSystem(std::unique_ptr<WindowSystem> value) {
    slot() = std::move(value);
}

} // namespace kivro::Platform
