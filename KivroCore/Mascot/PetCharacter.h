#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace kivro {

// The body the pet is drawn with. Its raw value is also its id.
enum class PetCharacter { classic, retro, candy };

// The character of a pet with no usable stored choice.
inline constexpr PetCharacter defaultCharacter = PetCharacter::retro;

// classic, retro, candy: the order a picker shows them in.
const std::array<PetCharacter, 3>& allCharacters();

std::string_view toString(PetCharacter character);
std::optional<PetCharacter> characterFromString(std::string_view text);
// What the user reads: the retro body is titled "Compact".
std::string_view title(PetCharacter character);
std::string_view era(PetCharacter character);

} // namespace kivro
