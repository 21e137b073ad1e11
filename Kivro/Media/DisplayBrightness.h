#pragma once

#include <functional>
#include <optional>
#include <string>

namespace kivro {

// The built-in display's brightness. GUI thread only.
struct DisplayBrightness {
    // The built-in panel, or none (external displays only, or no backlight the system drives).
    static std::optional<std::string> builtin();
    static std::optional<double> brightness(const std::string& display);
    static bool setBrightness(const std::string& display, double level, std::function<void(bool taken)> done);
};

} // namespace kivro
