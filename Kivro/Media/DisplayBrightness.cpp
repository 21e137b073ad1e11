#include "Kivro/Media/DisplayBrightness.h"

#include "Kivro/Platform/Backlight.h"

namespace kivro {

std::optional<std::string> DisplayBrightness::builtin() {
    return Platform::backlight().builtin();
}

std::optional<double> DisplayBrightness::brightness(const std::string& display) {
    return Platform::backlight().brightness(display);
}

bool DisplayBrightness::setBrightness(const std::string& display, double level,
                                      std::function<void(bool taken)> done) {
    return Platform::backlight().setBrightness(display, level, std::move(done));
}

} // namespace kivro
