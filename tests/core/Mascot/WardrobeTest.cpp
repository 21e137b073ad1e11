#include "KivroCore/Mascot/Wardrobe.h"

#include "KivroCore/Support/Calendar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>

using namespace kivro;

namespace {

TimePoint at(const char* iso) {
    return dates::parseIso8601(iso).value();
}

// Noon UTC of a day in 2026, or of the given year.
TimePoint day(int month, int dayOfMonth, int year = 2026) {
    char iso[32];
    std::snprintf(iso, sizeof iso, "%04d-%02d-%02dT12:00:00Z", year, month, dayOfMonth);
    return at(iso);
}

class WardrobeTest : public ::testing::Test {
protected:
    Calendar utc{"UTC"};
};

} // namespace

// ---- owned and newly unlocked ----

TEST_F(WardrobeTest, FreshPetInSummerOwnsOnlyNoHat) {
    EXPECT_EQ(Wardrobe::owned(MascotStats(), day(7, 10), utc), std::vector<Hat>{Hat::none});
    EXPECT_TRUE(Wardrobe::newlyUnlocked(MascotStats(), day(7, 10), utc).empty());
}

TEST_F(WardrobeTest, FreshPetInDecemberIsOfferedTheSantaHat) {
    EXPECT_EQ(Wardrobe::owned(MascotStats(), day(12, 10), utc), (std::vector<Hat>{Hat::none, Hat::santa}));
    EXPECT_EQ(Wardrobe::newlyUnlocked(MascotStats(), day(12, 10), utc), std::vector<Hat>{Hat::santa});
}

TEST_F(WardrobeTest, AnnouncedHatsStayOwnedButAreNotNewAgain) {
    MascotStats stats;
    stats.collected = {"santa"};
    EXPECT_EQ(Wardrobe::owned(stats, day(2, 10), utc), (std::vector<Hat>{Hat::none, Hat::santa}));
    EXPECT_TRUE(Wardrobe::newlyUnlocked(stats, day(2, 10), utc).empty());
    EXPECT_TRUE(Wardrobe::newlyUnlocked(stats, day(12, 10), utc).empty());
}

TEST_F(WardrobeTest, OverlappingSeasonsComeInHatOrder) {
    MascotStats stats;
    stats.xp = 10;
    EXPECT_EQ(Wardrobe::newlyUnlocked(stats, day(10, 20), utc),
              (std::vector<Hat>{Hat::party, Hat::pumpkin, Hat::diya}));
    stats.collected = {"diya", "unknown-hat", "none"};
    EXPECT_EQ(Wardrobe::owned(stats, day(7, 10), utc), (std::vector<Hat>{Hat::none, Hat::party, Hat::diya}));
    EXPECT_EQ(Wardrobe::newlyUnlocked(stats, day(10, 20), utc), (std::vector<Hat>{Hat::party, Hat::pumpkin}));
}
