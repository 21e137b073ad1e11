#pragma once

#include "KivroCore/Mascot/Rarity.h"
#include "KivroCore/Mascot/Species.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace kivro {

// The pet's identity, hatched from one 64-bit seed.
struct PetGenome {
    static constexpr std::uint64_t shinyOdds = 100;

    std::uint64_t seed = 0;
    Species species = Species::mochi;
    bool shiny = false;

    bool operator==(const PetGenome&) const = default;

    // Shininess lifts common and uncommon pets to rare; rare and legendary stay as they are.
    Rarity rarity() const;

    // The same seed always hatches the same pet.
    static PetGenome hatch(std::uint64_t seed);
    // The species whose bucket holds a roll of 0 to 99, walking the species in order.
    static Species speciesForRoll(std::uint64_t roll);

    // All three members are required. "seed" must be a whole number from 0 to 2^64−1 and is read
    // without loss; "species" must name a species. A stored genome keeps its species and
    // shininess: they are not derived again from the seed.
    static std::expected<PetGenome, std::string> fromJson(const nlohmann::json& json);
    static std::expected<PetGenome, std::string> decode(std::string_view bytes);
    nlohmann::json toJson() const;
    // Compact JSON; the seed is written with all its digits.
    std::string encoded() const;
};

} // namespace kivro
