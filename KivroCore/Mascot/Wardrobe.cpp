#include "KivroCore/Mascot/Wardrobe.h"

#include <algorithm>

namespace kivro {

namespace {

bool isCollected(const MascotStats& stats, Hat hat) {
    return std::ranges::find(stats.collected, toString(hat)) != stats.collected.end();
}

} // namespace

std::vector<Hat> Wardrobe::owned(const MascotStats& stats, TimePoint date, const Calendar& calendar) {
    std::vector<Hat> hats;
    for (Hat hat : allHats())
        if (hat == Hat::none || isCollected(stats, hat) || isUnlocked(hat, stats, date, calendar))
            hats.push_back(hat);
    return hats;
}

std::vector<Hat> Wardrobe::newlyUnlocked(const MascotStats& stats, TimePoint date, const Calendar& calendar) {
    std::vector<Hat> hats;
    for (Hat hat : allHats())
        if (hat != Hat::none && !isCollected(stats, hat) && isUnlocked(hat, stats, date, calendar))
            hats.push_back(hat);
    return hats;
}

} // namespace kivro
