#pragma once

#include "Kivro/Platform/PowerSource.h"

namespace kivro {

class FakePowerSource final : public PowerSource {
    Q_OBJECT
public:
    std::optional<BatteryState> state;
    bool canWatch = true;
    int watches = 0;

    std::optional<BatteryState> read() override { return state; }
    bool watch() override {
        ++watches;
        return canWatch;
    }
    // The battery changes as the desktop would report it.
    void set(std::optional<BatteryState> value) {
        state = value;
        emit changed();
    }
};

} // namespace kivro
