#include "KivroCore/Mascot/BatteryState.h"

#include <charconv>
#include <cmath>

namespace kivro {

namespace {
constexpr std::uint32_t kUPowerBattery = 2;

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n'))
        text.remove_prefix(1);
    while (!text.empty() &&
           (text.back() == ' ' || text.back() == '\t' || text.back() == '\n' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}
} // namespace

std::optional<BatteryState> BatteryState::fromUPower(std::optional<bool> isPresent,
                                                     std::optional<std::uint32_t> type,
                                                     std::optional<double> percentage,
                                                     std::optional<bool> onBattery) {
    if (!isPresent.value_or(false) || type != kUPowerBattery || !percentage || !std::isfinite(*percentage))
        return std::nullopt;
    return BatteryState{*percentage / 100.0, !onBattery.value_or(true)};
}

std::optional<BatteryState> BatteryState::fromSysfs(std::string_view type, std::string_view capacity,
                                                    std::string_view status) {
    if (trimmed(type) != "Battery")
        return std::nullopt;
    const std::string_view digits = trimmed(capacity);
    int percent = 0;
    auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), percent);
    if (digits.empty() || ec != std::errc() || ptr != digits.data() + digits.size() || percent < 0)
        return std::nullopt;
    return BatteryState{percent / 100.0, trimmed(status) != "Discharging"};
}

} // namespace kivro
