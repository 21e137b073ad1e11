#pragma once

#include "KivroCore/Mascot/MascotStats.h"
#include "KivroCore/Support/Calendar.h"
#include "KivroCore/Support/Dates.h"

#include <array>
#include <optional>
#include <string_view>

namespace kivro {

// What the pet wears. Seven hats are earned through the stats, four only within their season.
// The raw values are the ids stored in MascotStats::collected and in "petHat".
enum class Hat {
    none,
    party,
    bow,
    beanie,
    headphones,
    sunglasses,
    halo,
    crown,
    flower,
    pumpkin,
    diya,
    santa
};

// Every hat in declaration order.
const std::array<Hat, 12>& allHats();

std::string_view toString(Hat hat);
std::optional<Hat> hatFromString(std::string_view text);
std::string_view title(Hat hat);
// What a locked hat shows; empty for `none`.
std::string_view requirement(Hat hat);
bool isSeasonal(Hat hat);

// Whether the stats or the day of `date` in `calendar` earn the hat. Season windows include both
// end days; the santa window wraps over the new year.
bool isUnlocked(Hat hat, const MascotStats& stats, TimePoint date, const Calendar& calendar);

} // namespace kivro
