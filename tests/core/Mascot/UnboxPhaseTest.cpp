#include "KivroCore/Mascot/UnboxPhase.h"
#include "KivroCore/Mascot/Species.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

using namespace kivro;

namespace {

struct PhaseCase {
    double b;
    double boxAngle;
    double flaps;
    double rise;
    std::optional<double> boot;
    double boxOpacity;
    double petOpacity;
    double petY;
    bool liveMood;
    std::optional<double> peanuts;
};

void PrintTo(const PhaseCase& c, std::ostream* os) {
    *os << "b = " << c.b;
}

void expectOptionalNear(const std::optional<double>& actual, const std::optional<double>& expected) {
    ASSERT_EQ(actual.has_value(), expected.has_value());
    if (expected)
        EXPECT_NEAR(*actual, *expected, 1e-9);
}

class Unbox : public ::testing::TestWithParam<PhaseCase> {};

} // namespace

TEST_P(Unbox, PhaseFollowsTheSecondsSinceOpening) {
    const PhaseCase& c = GetParam();
    const UnboxPhase phase = UnboxPhase::at(c.b, 1.0);
    EXPECT_NEAR(phase.boxAngle, c.boxAngle, 1e-9);
    EXPECT_NEAR(phase.flaps, c.flaps, 1e-9);
    EXPECT_NEAR(phase.rise, c.rise, 1e-9);
    expectOptionalNear(phase.boot, c.boot);
    EXPECT_NEAR(phase.boxOpacity, c.boxOpacity, 1e-9);
    EXPECT_NEAR(phase.petOpacity, c.petOpacity, 1e-9);
    EXPECT_NEAR(phase.petY(), c.petY, 1e-9);
    EXPECT_EQ(phase.liveMood, c.liveMood);
    expectOptionalNear(phase.peanuts, c.peanuts);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Unbox,
    ::testing::Values(
        // Closed: only the rattle, here in a burst (sin 1.3 > 0).
        PhaseCase{-1, std::sin(1.3) * std::sin(9.0) * 0.05, 0, 0, 0.0, 1, 0, 215, false, std::nullopt},
        PhaseCase{0.3, std::sin(18.0) * 0.04, 0.5, 0, 0.0, 1, 0, 215, false, std::nullopt},
        PhaseCase{1.1, 0, 1, 0.5, 0.0, 1, 1, 147.5, false, 0.7},
        PhaseCase{2.0, 0, 1, 1, 0.5 / 2.3, 1, 1, 80, false, 1.6},
        PhaseCase{3.55, 0, 1, 1, 2.05 / 2.3, 0.5, 1, 102.5, false, std::nullopt},
        PhaseCase{3.8, 0, 1, 1, std::nullopt, 0, 1, 125, true, std::nullopt}));

TEST(UnboxPhases, TheClosedBoxRestsBetweenBursts) {
    // sin(1.3 t) < 0 at t = 3: no rattle at all.
    EXPECT_EQ(UnboxPhase::at(-1, 3.0).boxAngle, 0);
    EXPECT_NE(UnboxPhase::at(-1, 1.0).boxAngle, 0);
    // While closed, the clock moves nothing but the box.
    UnboxPhase a = UnboxPhase::at(-1, 1.0);
    UnboxPhase b = UnboxPhase::at(-1, 3.0);
    a.boxAngle = b.boxAngle = 0;
    EXPECT_EQ(a, b);
}

TEST(UnboxPhases, TitleAndRarityLine) {
    struct Case {
        PetGenome genome;
        const char* line;
    } cases[] = {
        {{.seed = 1, .species = Species::sunny, .shiny = true},
         "Only 1 in 100 ship as limited editions. Show it off."},
        {{.seed = 1, .species = Species::sunny, .shiny = false}, "1 in 10 boxes. Nice."},
        {{.seed = 1, .species = Species::plum, .shiny = false}, "Only 1 in 20 boxes have this colour."},
        {{.seed = 1, .species = Species::cosmo, .shiny = false}, "1 in 100 boxes. You lucky thing."},
        {{.seed = 1, .species = Species::mochi, .shiny = false}, "Give it a name. You can pet it any time."},
        {{.seed = 1, .species = Species::frost, .shiny = false}, "Give it a name. You can pet it any time."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(unboxRarityLine(c.genome), c.line) << displayName(c.genome.species);
    EXPECT_EQ(unboxTitle({.seed = 1, .species = Species::sunny, .shiny = true}, PetCharacter::retro),
              "It's a limited-edition Sunny Compact!");
    EXPECT_EQ(unboxTitle({.seed = 1, .species = Species::mochi, .shiny = false}, PetCharacter::candy),
              "It's a Mochi Candy!");
}
