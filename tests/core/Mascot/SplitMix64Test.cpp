#include "KivroCore/Mascot/SplitMix64.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>

using namespace kivro;

TEST(SplitMix64, MatchesThePublishedSequence) {
    SplitMix64 generator(0);
    EXPECT_EQ(generator.next(), 0xE220A8397B1DCDAFULL);
    EXPECT_EQ(generator.next(), 0x6E789E6AA1B965F4ULL);
    EXPECT_EQ(generator.next(), 0x06C45D188009454FULL);
    EXPECT_EQ(generator.state, 3 * 0x9E3779B97F4A7C15ULL);
}

TEST(SplitMix64, WrapsAtTheTopOfTheRangeAndServesTheStandardLibrary) {
    SplitMix64 a(std::numeric_limits<std::uint64_t>::max());
    a.next();
    EXPECT_EQ(a.state, 0x9E3779B97F4A7C14ULL);
    SplitMix64 b(7), c(7);
    std::uniform_int_distribution<int> dice(1, 6);
    EXPECT_EQ(dice(b), dice(c));
}
