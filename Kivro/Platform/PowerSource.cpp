#include "Kivro/Platform/PowerSource.h"

namespace kivro::Platform {

namespace backend {
std::unique_ptr<PowerSource> makePowerSource();
}

namespace {
std::unique_ptr<PowerSource>& slot() {
    static std::unique_ptr<PowerSource> instance;
    return instance;
}
} // namespace

PowerSource& powerSource() {
    if (!slot())
        slot() = backend::makePowerSource();
    return *slot();
}

void setPowerSource(std::unique_ptr<PowerSource> source) {
    slot() = std::move(source);
}

} // namespace kivro::Platform
