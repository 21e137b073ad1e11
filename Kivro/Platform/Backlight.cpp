#include "Kivro/Platform/Backlight.h"

namespace kivro::Platform {

namespace backend {
std::unique_ptr<Backlight> makeBacklight();
}

namespace {
std::unique_ptr<Backlight>& slot() {
    static std::unique_ptr<Backlight> instance;
    return instance;
}
} // namespace

Backlight& backlight() {
    if (!slot())
        slot() = backend::makeBacklight();
    return *slot();
}

void setBacklight(std::unique_ptr<Backlight> backlight) {
    slot() = std::move(backlight);
}

} // namespace kivro::Platform
