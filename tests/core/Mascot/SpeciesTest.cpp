#include "KivroCore/Mascot/Species.h"
#include "KivroCore/Mascot/Rarity.h"

#include <gtest/gtest.h>

using namespace kivro;

TEST(Species, TableAndWeights) {
    int total = 0;
    for (Species s : allSpecies())
        total += weight(s);
    EXPECT_EQ(total, 100);
    EXPECT_EQ(allSpecies().front(), Species::mochi);
    EXPECT_EQ(allSpecies().back(), Species::cosmo);
    EXPECT_EQ(displayName(Species::mochi), "Mochi");
    EXPECT_EQ(displayName(Species::cosmo), "Cosmo");
    EXPECT_DOUBLE_EQ(hue(Species::ember), 0.04);
    EXPECT_DOUBLE_EQ(hue(Species::plum), 0.78);
    EXPECT_EQ(rarity(Species::sunny), Rarity::uncommon);
    EXPECT_EQ(rarity(Species::plum), Rarity::rare);
    for (Species s : allSpecies())
        EXPECT_EQ(speciesFromString(toString(s)), s);
    EXPECT_FALSE(speciesFromString("Mochi"));
}

TEST(Rarity, OrderedAndNamed) {
    EXPECT_LT(Rarity::common, Rarity::uncommon);
    EXPECT_LT(Rarity::uncommon, Rarity::rare);
    EXPECT_LT(Rarity::rare, Rarity::legendary);
    EXPECT_EQ(toString(Rarity::uncommon), "uncommon");
}
