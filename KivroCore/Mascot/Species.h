#pragma once

#include "KivroCore/Mascot/Rarity.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace kivro {

enum class Species { mochi, sprout, ember, frost, bubble, sunny, plum, cosmo };

// Every species in declaration order, which is also the order of the hatch roll's buckets.
const std::array<Species, 8>& allSpecies();

std::string_view toString(Species species);
std::optional<Species> speciesFromString(std::string_view text);

// Chance in percent; the eight weights add up to 100.
int weight(Species species);
// Fraction 0 to 1 of the colour circle.
double hue(Species species);
Rarity rarity(Species species);
// The raw value with its first letter capitalised ("Mochi").
std::string displayName(Species species);

} // namespace kivro
