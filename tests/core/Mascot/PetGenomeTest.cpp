#include "KivroCore/Mascot/PetGenome.h"
#include "KivroCore/Mascot/SplitMix64.h"

#include <gtest/gtest.h>

#include <limits>
#include <ostream>
#include <string>

using namespace kivro;

namespace {
constexpr std::uint64_t kLargestSeed = std::numeric_limits<std::uint64_t>::max();
}

// ---- hatching ----

struct HatchCase {
    std::uint64_t seed;
    std::uint64_t roll;
    Species species;
    bool shiny;
    Rarity rarity;
};

void PrintTo(const HatchCase& c, std::ostream* os) {
    *os << "seed" << (c.seed == kLargestSeed ? std::string("Max") : std::to_string(c.seed));
}

class GenomeHatch : public ::testing::TestWithParam<HatchCase> {};

TEST_P(GenomeHatch, SeedFixesSpeciesShininessAndRarity) {
    const HatchCase& c = GetParam();
    EXPECT_EQ(SplitMix64(c.seed).next() % 100, c.roll);
    PetGenome genome = PetGenome::hatch(c.seed);
    EXPECT_EQ(genome.seed, c.seed);
    EXPECT_EQ(genome.species, c.species);
    EXPECT_EQ(genome.shiny, c.shiny);
    EXPECT_EQ(genome.rarity(), c.rarity);
    EXPECT_EQ(PetGenome::hatch(c.seed), genome);
}

INSTANTIATE_TEST_SUITE_P(Table, GenomeHatch,
                         ::testing::Values(HatchCase{0, 35, Species::sprout, true, Rarity::rare},
                                           HatchCase{1, 65, Species::frost, false, Rarity::common},
                                           HatchCase{42, 13, Species::mochi, false, Rarity::common},
                                           HatchCase{217, 99, Species::cosmo, false, Rarity::legendary},
                                           HatchCase{kLargestSeed, 36, Species::sprout, false,
                                                     Rarity::common}));

TEST(GenomeHatch, RollBucketsFollowTheWeights) {
    struct Edge {
        std::uint64_t roll;
        Species species;
    };
    for (Edge e : {Edge{0, Species::mochi}, Edge{19, Species::mochi}, Edge{20, Species::sprout},
                   Edge{37, Species::sprout}, Edge{38, Species::ember}, Edge{54, Species::frost},
                   Edge{70, Species::bubble}, Edge{84, Species::sunny}, Edge{93, Species::sunny},
                   Edge{94, Species::plum}, Edge{98, Species::plum}, Edge{99, Species::cosmo}})
        EXPECT_EQ(PetGenome::speciesForRoll(e.roll), e.species) << "roll " << e.roll;
    EXPECT_EQ(PetGenome::speciesForRoll(100), Species::mochi) << "past every bucket";
}

TEST(GenomeRarity, ShininessLiftsCommonAndUncommonOnly) {
    EXPECT_EQ((PetGenome{1, Species::plum, true}).rarity(), Rarity::rare);
    EXPECT_EQ((PetGenome{1, Species::cosmo, true}).rarity(), Rarity::legendary);
    EXPECT_EQ((PetGenome{1, Species::sunny, true}).rarity(), Rarity::rare);
    EXPECT_EQ((PetGenome{1, Species::mochi, true}).rarity(), Rarity::rare);
    EXPECT_EQ((PetGenome{1, Species::sunny, false}).rarity(), Rarity::uncommon);
}

// ---- stored JSON ----

TEST(GenomeJson, LargestSeedRoundTripsWithEveryDigit) {
    PetGenome genome = PetGenome::hatch(kLargestSeed);
    std::string json = genome.encoded();
    EXPECT_NE(json.find("\"seed\":18446744073709551615"), std::string::npos) << json;
    auto back = PetGenome::decode(json);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(*back, genome);
}

TEST(GenomeJson, SeedsAbove2To53SurviveExactly) {
    for (std::uint64_t seed :
         {std::uint64_t{(1ULL << 53) + 1}, std::uint64_t{0x9E3779B97F4A7C15ULL}, kLargestSeed - 1}) {
        auto back = PetGenome::decode(PetGenome::hatch(seed).encoded());
        ASSERT_TRUE(back) << back.error();
        EXPECT_EQ(back->seed, seed);
    }
}

TEST(GenomeJson, StoredSpeciesAndShininessWinOverTheSeed) {
    auto genome = PetGenome::decode(R"({"seed": 0, "species": "cosmo", "shiny": false})");
    ASSERT_TRUE(genome) << genome.error();
    EXPECT_EQ(genome->species, Species::cosmo);
    EXPECT_FALSE(genome->shiny);
}

struct GenomeFailure {
    const char* name;
    const char* json;
};

void PrintTo(const GenomeFailure& c, std::ostream* os) {
    *os << c.name;
}

class GenomeDecodeFailure : public ::testing::TestWithParam<GenomeFailure> {};

TEST_P(GenomeDecodeFailure, FailsWithAReason) {
    auto genome = PetGenome::decode(GetParam().json);
    ASSERT_FALSE(genome) << GetParam().json;
    EXPECT_FALSE(genome.error().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, GenomeDecodeFailure,
    ::testing::Values(
        GenomeFailure{"unknown_species", R"({"seed": 1, "species": "dragon", "shiny": false})"},
        GenomeFailure{"capitalised_species", R"({"seed": 1, "species": "Frost", "shiny": false})"},
        GenomeFailure{"no_shiny", R"({"seed": 1, "species": "frost"})"},
        GenomeFailure{"null_shiny", R"({"seed": 1, "species": "frost", "shiny": null})"},
        GenomeFailure{"shiny_number", R"({"seed": 1, "species": "frost", "shiny": 0})"},
        GenomeFailure{"no_seed", R"({"species": "frost", "shiny": false})"},
        GenomeFailure{"seed_text", R"({"seed": "1", "species": "frost", "shiny": false})"},
        GenomeFailure{"seed_negative", R"({"seed": -1, "species": "frost", "shiny": false})"},
        GenomeFailure{"seed_past_64_bits",
                      R"({"seed": 18446744073709551616, "species": "frost", "shiny": false})"},
        GenomeFailure{"seed_fraction", R"({"seed": 1.5, "species": "frost", "shiny": false})"},
        GenomeFailure{"seed_inexact_float", R"({"seed": 1e19, "species": "frost", "shiny": false})"},
        GenomeFailure{"species_number", R"({"seed": 1, "species": 3, "shiny": false})"},
        GenomeFailure{"array", "[1, \"frost\", false]"}, GenomeFailure{"not_json", "seed=1"},
        GenomeFailure{"empty", ""}));
