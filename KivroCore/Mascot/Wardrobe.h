#pragma once

#include "KivroCore/Mascot/Hat.h"
#include "KivroCore/Mascot/MascotStats.h"
#include "KivroCore/Support/Calendar.h"
#include "KivroCore/Support/Dates.h"

#include <vector>

namespace kivro {

// Which hats the pet has, as a pure function of its stats and the day.
class Wardrobe final {
public:
    Wardrobe() = delete;

    // `none`, every hat already announced (its id collected) and every hat unlocked now, in hat
    // order. An announced hat stays owned after its season or its stat is gone.
    static std::vector<Hat> owned(const MascotStats& stats, TimePoint date, const Calendar& calendar);
    // Hats unlocked now that were not announced yet, in hat order; never `none`.
    static std::vector<Hat> newlyUnlocked(const MascotStats& stats, TimePoint date, const Calendar& calendar);
};

} // namespace kivro
