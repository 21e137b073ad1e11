#pragma once

#include "KivroCore/Mascot/BatteryState.h"

#include <optional>
#include <string>

namespace kivro {

// What the notch says when the power source changes: plugging in, unplugging, and the level
// falling to 20 % or 10 % on battery power.
struct BatteryNotice {
    enum class Tint { none, accent, red };
    // What the pet gets after the message, besides the battery reading itself.
    enum class Reaction { none, pluggedIn, alert };

    std::string symbol;
    // The charge in percent, "88%".
    std::string label;
    Tint tint = Tint::none;
    double seconds = 0;
    Reaction reaction = Reaction::none;

    bool operator==(const BatteryNotice&) const = default;

    // The message for a change from `last` to `current`; nothing when there is nothing to say
    // (the first reading, or a change that crosses no threshold).
    static std::optional<BatteryNotice> decide(const std::optional<BatteryState>& last,
                                               const BatteryState& current);
    // The battery symbol for a level, in quarter steps.
    static std::string symbolFor(double level);
    static std::string percentLabel(double level);
};

} // namespace kivro
