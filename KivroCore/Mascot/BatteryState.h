#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kivro {

// One battery reading: the charge as a fraction (normally 0 to 1) and whether mains power is
// connected.
struct BatteryState {
    double level = 0;
    bool charging = false;

    bool operator==(const BatteryState&) const = default;

    // UPower's display device: present, of type battery (2), with a finite percentage. Charging
    // means UPower's "OnBattery" is false (an unknown OnBattery counts as on battery).
    static std::optional<BatteryState> fromUPower(std::optional<bool> isPresent,
                                                  std::optional<std::uint32_t> type,
                                                  std::optional<double> percentage,
                                                  std::optional<bool> onBattery);
    // One /sys/class/power_supply entry: its "type", "capacity" (percent) and "status" files.
    // Only a "Battery" with a whole-number capacity counts; any status but "Discharging" means
    // mains power.
    static std::optional<BatteryState> fromSysfs(std::string_view type, std::string_view capacity,
                                                 std::string_view status);
};

} // namespace kivro
