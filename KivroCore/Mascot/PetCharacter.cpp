#include "KivroCore/Mascot/PetCharacter.h"

namespace kivro {

const std::array<PetCharacter, 3>& allCharacters() {
    static constexpr std::array<PetCharacter, 3> all = {PetCharacter::classic, PetCharacter::retro,
                                                        PetCharacter::candy};
    return all;
}

std::string_view toString(PetCharacter character) {
    switch (character) {
    case PetCharacter::classic:
        return "classic";
    case PetCharacter::retro:
        return "retro";
    case PetCharacter::candy:
        return "candy";
    }
    return "retro";
}

std::optional<PetCharacter> characterFromString(std::string_view text) {
    for (PetCharacter c : allCharacters())
        if (toString(c) == text)
            return c;
    return std::nullopt;
}

std::string_view title(PetCharacter character) {
    switch (character) {
    case PetCharacter::classic:
        return "Classic";
    case PetCharacter::retro:
        return "Compact";
    case PetCharacter::candy:
        return "Candy";
    }
    return "Compact";
}

std::string_view era(PetCharacter character) {
    switch (character) {
    case PetCharacter::classic:
        return "Late-70s home computer";
    case PetCharacter::retro:
        return "Mid-80s all-in-one";
    case PetCharacter::candy:
        return "Late-90s bubble computer";
    }
    return "Mid-80s all-in-one";
}

} // namespace kivro
