#pragma once

#include "Kivro/Platform/Service.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kivro {

// The built-in display's backlight. Only a panel the system drives directly counts; external
// displays are never changed. GUI thread only.
class Backlight {
public:
    virtual ~Backlight() = default;

    // The built-in panel's backlight device, or none.
    virtual std::optional<std::string> builtin() = 0;
    // Its level from 0 to 1; none when it cannot be read.
    virtual std::optional<double> brightness(const std::string& device) = 0;
    // Sends the new level without waiting. False when it cannot be sent or the system has refused
    // such a write before; otherwise `done` tells later whether it was taken.
    virtual bool setBrightness(const std::string& device, double level,
                               std::function<void(bool taken)> done) = 0;
};

namespace Platform {
// The process's backlight: /sys/class/backlight, written through logind.
template <> std::unique_ptr<Backlight> backend::make<Backlight>();
inline Backlight& backlight() {
    return service<Backlight>();
}
// Replaces it (tests).
inline void setBacklight(std::unique_ptr<Backlight> backlight) {
    setService(std::move(backlight));
}
} // namespace Platform

} // namespace kivro
