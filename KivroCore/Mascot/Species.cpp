#include "KivroCore/Mascot/Species.h"

namespace kivro {

namespace {

struct SpeciesInfo {
    std::string_view raw;
    int weight;
    double hue;
    Rarity rarity;
};

const SpeciesInfo& info(Species species) {
    static constexpr SpeciesInfo table[] = {
        {"mochi", 20, 0.93, Rarity::common},  {"sprout", 18, 0.30, Rarity::common},
        {"ember", 16, 0.04, Rarity::common},  {"frost", 16, 0.55, Rarity::common},
        {"bubble", 14, 0.48, Rarity::common}, {"sunny", 10, 0.13, Rarity::uncommon},
        {"plum", 5, 0.78, Rarity::rare},      {"cosmo", 1, 0.68, Rarity::legendary},
    };
    return table[static_cast<int>(species)];
}

} // namespace

const std::array<Species, 8>& allSpecies() {
    static constexpr std::array<Species, 8> all = {Species::mochi, Species::sprout, Species::ember,
                                                   Species::frost, Species::bubble, Species::sunny,
                                                   Species::plum,  Species::cosmo};
    return all;
}

std::string_view toString(Species species) {
    return info(species).raw;
}

std::optional<Species> speciesFromString(std::string_view text) {
    for (Species s : allSpecies())
        if (toString(s) == text)
            return s;
    return std::nullopt;
}

int weight(Species species) {
    return info(species).weight;
}

double hue(Species species) {
    return info(species).hue;
}

Rarity rarity(Species species) {
    return info(species).rarity;
}

std::string displayName(Species species) {
    std::string name(toString(species));
    name[0] = static_cast<char>(name[0] - 'a' + 'A');
    return name;
}

} // namespace kivro
