#include "Kivro/Kit/Spring.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kivro;

TEST(Spring, TukStartsAtRestOvershootsSlightlyAndSettles) {
    const Spring& tuk = Animation::tuk();
    EXPECT_DOUBLE_EQ(tuk.response, 0.36);
    EXPECT_DOUBLE_EQ(tuk.dampingFraction, 0.78);
    EXPECT_EQ(tuk.value(0), 0);
    EXPECT_EQ(tuk.value(-1), 0);

    double peak = 0;
    for (double t = 0; t < 2; t += 0.001)
        peak = std::max(peak, tuk.value(t));
    // An underdamped spring at 0.78 overshoots by exp(-ζπ/√(1-ζ²)), about 2 %.
    const double zeta = 0.78;
    EXPECT_NEAR(peak, 1 + std::exp(-zeta * M_PI / std::sqrt(1 - zeta * zeta)), 1e-3);

    const double settle = tuk.settlingTime(0.001);
    EXPECT_GT(settle, 0.2);
    EXPECT_LT(settle, 1.0);
    for (double t = settle; t < settle + 2; t += 0.01)
        EXPECT_NEAR(tuk.value(t), 1, 0.001) << t;
}

TEST(Spring, CriticalAndOverdampedSpringsNeverOvershoot) {
    for (double damping : {1.0, 1.5}) {
        const Spring spring{0.36, damping};
        double previous = 0;
        for (double t = 0.001; t < 3; t += 0.001) {
            const double v = spring.value(t);
            EXPECT_LE(v, 1.0 + 1e-12);
            EXPECT_GE(v, previous - 1e-12);
            previous = v;
        }
        EXPECT_NEAR(previous, 1, 1e-3);
    }
}

TEST(Spring, AShorterResponseSettlesSooner) {
    EXPECT_LT((Spring{0.2, 0.8}).settlingTime(), (Spring{0.5, 0.8}).settlingTime());
}
