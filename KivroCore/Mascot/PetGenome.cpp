#include "KivroCore/Mascot/PetGenome.h"
#include "KivroCore/Support/JsonDepth.h"

#include "KivroCore/Mascot/JsonNumbers.h"
#include "KivroCore/Mascot/SplitMix64.h"

namespace kivro {

Rarity PetGenome::rarity() const {
    if (!shiny)
        return kivro::rarity(species);
    return species == Species::cosmo ? Rarity::legendary : Rarity::rare;
}

Species PetGenome::speciesForRoll(std::uint64_t roll) {
    for (Species s : allSpecies()) {
        auto w = static_cast<std::uint64_t>(weight(s));
        if (roll < w)
            return s;
        roll -= w;
    }
    return Species::mochi;
}

PetGenome PetGenome::hatch(std::uint64_t seed) {
    SplitMix64 generator(seed);
    Species species = speciesForRoll(generator.next() % 100);
    bool shiny = generator.next() % shinyOdds == 0;
    return PetGenome{seed, species, shiny};
}

std::expected<PetGenome, std::string> PetGenome::fromJson(const nlohmann::json& json) {
    if (!json.is_object())
        return std::unexpected("The genome is not a JSON object.");
    auto seedIt = json.find("seed");
    if (seedIt == json.end() || seedIt->is_null())
        return std::unexpected("The genome has no \"seed\".");
    if (!seedIt->is_number())
        return std::unexpected("\"seed\" must be a number.");
    auto seed = jsonnumbers::exactUInt64(*seedIt);
    if (!seed)
        return std::unexpected("\"seed\" must be a whole number from 0 to 18446744073709551615.");

    auto speciesIt = json.find("species");
    if (speciesIt == json.end() || speciesIt->is_null())
        return std::unexpected("The genome has no \"species\".");
    if (!speciesIt->is_string())
        return std::unexpected("\"species\" must be a text.");
    auto species = speciesFromString(speciesIt->get_ref<const std::string&>());
    if (!species)
        return std::unexpected("\"species\" names no species.");

    auto shinyIt = json.find("shiny");
    if (shinyIt == json.end() || shinyIt->is_null())
        return std::unexpected("The genome has no \"shiny\".");
    if (!shinyIt->is_boolean())
        return std::unexpected("\"shiny\" must be true or false.");

    return PetGenome{*seed, *species, shinyIt->get<bool>()};
}

std::expected<PetGenome, std::string> PetGenome::decode(std::string_view bytes) {
    if (jsonNestsDeeperThan(bytes))
        return std::unexpected("The genome is not valid JSON.");
    nlohmann::json json = nlohmann::json::parse(bytes, nullptr, false);
    if (json.is_discarded())
        return std::unexpected("The genome is not valid JSON.");
    return fromJson(json);
}

nlohmann::json PetGenome::toJson() const {
    return nlohmann::json{{"seed", seed}, {"species", std::string(toString(species))}, {"shiny", shiny}};
}

std::string PetGenome::encoded() const {
    return toJson().dump();
}

} // namespace kivro
