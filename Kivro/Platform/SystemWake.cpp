#include "Kivro/Platform/SystemWake.h"

namespace kivro::Platform {

namespace backend {
std::unique_ptr<SystemWake> makeSystemWake();
}

namespace {
std::unique_ptr<SystemWake>& slot() {
    static std::unique_ptr<SystemWake> instance;
    return instance;
}
} // namespace

SystemWake& systemWake() {
    if (!slot())
        slot() = backend::makeSystemWake();
    return *slot();
}

void setSystemWake(std::unique_ptr<SystemWake> wake) {
    slot() = std::move(wake);
}

} // namespace kivro::Platform
