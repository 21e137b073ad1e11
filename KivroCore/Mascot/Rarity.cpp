#include "KivroCore/Mascot/Rarity.h"

namespace kivro {

std::string_view toString(Rarity rarity) {
    switch (rarity) {
    case Rarity::common:
        return "common";
    case Rarity::uncommon:
        return "uncommon";
    case Rarity::rare:
        return "rare";
    case Rarity::legendary:
        return "legendary";
    }
    return "common";
}

} // namespace kivro
