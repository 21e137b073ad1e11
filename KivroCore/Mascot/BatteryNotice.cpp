#include "KivroCore/Mascot/BatteryNotice.h"

#include <cmath>

namespace kivro {

std::string BatteryNotice::symbolFor(double level) {
    if (level < 0.13)
        return "battery.0percent";
    if (level < 0.38)
        return "battery.25percent";
    if (level < 0.63)
        return "battery.50percent";
    if (level < 0.88)
        return "battery.75percent";
    return "battery.100percent";
}

std::string BatteryNotice::percentLabel(double level) {
    const double percent = std::round(level * 100.0);
    if (!std::isfinite(percent))
        return "?%";
    return std::to_string(static_cast<long long>(percent)) + "%";
}

std::optional<BatteryNotice> BatteryNotice::decide(const std::optional<BatteryState>& last,
                                                   const BatteryState& current) {
    if (!last)
        return std::nullopt;
    const std::string label = percentLabel(current.level);
    if (current.charging != last->charging) {
        if (current.charging)
            return BatteryNotice{"battery.100percent.bolt", label, Tint::accent, 2.2, Reaction::pluggedIn};
        return BatteryNotice{symbolFor(current.level), label, Tint::none, 2.2, Reaction::none};
    }
    if (current.charging)
        return std::nullopt;
    for (double threshold : {0.2, 0.1}) {
        if (last->level > threshold && current.level <= threshold)
            return BatteryNotice{symbolFor(current.level), label, Tint::red, 4.0, Reaction::alert};
    }
    return std::nullopt;
}

} // namespace kivro
