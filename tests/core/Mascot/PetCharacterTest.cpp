#include "KivroCore/Mascot/PetCharacter.h"

#include <gtest/gtest.h>

using namespace kivro;

TEST(PetCharacter, PickerOrderTitlesAndEras) {
    ASSERT_EQ(allCharacters().size(), 3u);
    EXPECT_EQ(allCharacters()[0], PetCharacter::classic);
    EXPECT_EQ(title(allCharacters()[0]), "Classic");
    EXPECT_EQ(title(allCharacters()[1]), "Compact");
    EXPECT_EQ(title(allCharacters()[2]), "Candy");
    EXPECT_EQ(era(PetCharacter::classic), "Late-70s home computer");
    EXPECT_EQ(era(PetCharacter::retro), "Mid-80s all-in-one");
    EXPECT_EQ(era(PetCharacter::candy), "Late-90s bubble computer");
}

TEST(PetCharacter, RawValuesAreIdsAndTitlesAreNot) {
    for (PetCharacter c : allCharacters())
        EXPECT_EQ(characterFromString(toString(c)), c);
    EXPECT_EQ(toString(PetCharacter::retro), "retro");
    EXPECT_FALSE(characterFromString("compact"));
    EXPECT_FALSE(characterFromString("Classic"));
    EXPECT_FALSE(characterFromString(""));
    EXPECT_EQ(defaultCharacter, PetCharacter::retro);
}
