#pragma once

#include "Kivro/Platform/Backlight.h"

namespace kivro {

// One backlight held in memory; `device` empty means a computer without a built-in panel.
class FakeBacklight final : public Backlight {
public:
    std::optional<std::string> builtin() override { return device; }
    std::optional<double> brightness(const std::string& name) override {
        return device && name == *device ? level : std::nullopt;
    }
    bool setBrightness(const std::string& name, double value, std::function<void(bool)> done) override {
        if (refuseWrites || !device || name != *device)
            return false;
        level = value;
        if (done)
            done(true);
        return true;
    }

    std::optional<std::string> device = std::string("panel");
    std::optional<double> level = 0.5;
    bool refuseWrites = false;
};

} // namespace kivro
