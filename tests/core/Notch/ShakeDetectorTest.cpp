#include "KivroCore/Notch/ShakeDetector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <vector>

using namespace kivro;

namespace {

struct Sample {
    double x;
    double time;
};

using Samples = std::vector<Sample>;

// Turn points alternating between 0 and `amplitude`, one every `interval` seconds from `start`.
Samples zigzag(double amplitude, double interval, int count, double start = 0) {
    Samples out;
    for (int i = 0; i < count; ++i)
        out.push_back({i % 2 == 0 ? 0.0 : amplitude, start + i * interval});
    return out;
}

Samples operator+(Samples a, const Samples& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct ShakeCase {
    const char* name;
    Samples samples;
    // Indices of the samples that must report a shake; every other sample must not.
    std::vector<int> reports;
    double cooldown = 1.5;
};

void PrintTo(const ShakeCase& c, std::ostream* os) {
    *os << c.name;
}

class Shakes : public ::testing::TestWithParam<ShakeCase> {};

TEST_P(Shakes, ReportedOnTheCompletingSample) {
    ShakeDetector detector;
    detector.cooldown = GetParam().cooldown;
    std::vector<int> reported;
    for (int i = 0; i < static_cast<int>(GetParam().samples.size()); ++i) {
        const Sample& s = GetParam().samples[i];
        if (detector.feed(s.x, s.time))
            reported.push_back(i);
    }
    EXPECT_EQ(reported, GetParam().reports);
}

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Pointer, Shakes,
    ::testing::Values(
        // The fourth counted reversal comes at 0.5 s; the cooldown ends at 2.0 s, when the reversals
        // counted meanwhile (those of the last 0.7 s) report again at once.
        ShakeCase{
            "zigzag_reports_at_the_fourth_reversal_then_after_the_cooldown", zigzag(40, 0.1, 25), {5, 20}},
        ShakeCase{"count_restarts_after_a_report", zigzag(40, 0.1, 14), {5, 9, 13}, 0},
        ShakeCase{"first_sample_only_seeds", {{100, 0}}, {}},
        ShakeCase{"short_strokes_never_count", zigzag(20, 0.01, 200), {}},
        ShakeCase{"slow_reversals_age_out", zigzag(40, 0.25, 40), {}},
        // Reversals counted at 0.25, 0.5, 0.75 and 0.95 s: the first is then exactly 0.7 s old, still in.
        ShakeCase{"reversal_exactly_window_old_still_counts",
                  {{0, 0}, {40, 0.1}, {0, 0.25}, {40, 0.5}, {0, 0.75}, {40, 0.95}},
                  {5}},
        ShakeCase{"reversal_just_older_than_window_is_dropped",
                  {{0, 0}, {40, 0.1}, {0, 0.25}, {40, 0.5}, {0, 0.75}, {40, 0.9501}},
                  {}},
        ShakeCase{"strokes_add_up_over_several_samples",
                  zigzag(40, 0.1, 1) + Samples{{10, 0.01},
                                               {20, 0.02},
                                               {30, 0.03},
                                               {40, 0.04},
                                               {25, 0.05},
                                               {10, 0.06},
                                               {0, 0.07},
                                               {15, 0.08},
                                               {40, 0.09},
                                               {20, 0.10},
                                               {0, 0.11},
                                               {40, 0.12},
                                               {0, 0.13}},
                  {12}},
        ShakeCase{"jitter_is_ignored",
                  Samples{{0, 0}, {0.5, 0.01}, {0, 0.02}, {0.5, 0.03}, {1.0, 0.04}, {0.5, 0.05}} +
                      zigzag(40, 0.1, 6, 0.1),
                  {11}},
        // Jitter at the turn points does not split the strokes.
        ShakeCase{"jitter_at_turn_points",
                  {{0, 0}, {40, 0.1}, {40.4, 0.12}, {0, 0.2}, {-0.3, 0.22}, {40, 0.3}, {0, 0.4}, {40, 0.5}},
                  {7}},
        ShakeCase{"samples_that_are_not_numbers_are_ignored",
                  Samples{{nan, 0},
                          {0, 0},
                          {40, 0.1},
                          {nan, 0.15},
                          {0, 0.2},
                          {inf, 0.25},
                          {40, nan},
                          {40, 0.3},
                          {0, 0.4},
                          {-inf, 0.45},
                          {40, 0.5}},
                  {10}}));

TEST(ShakeTuning, ChangesWhatCounts) {
    ShakeDetector detector;
    detector.minReversals = 2;
    detector.minTravel = 10;
    std::vector<bool> out;
    for (const Sample& s : zigzag(15, 0.1, 4))
        out.push_back(detector.feed(s.x, s.time));
    EXPECT_EQ(out, (std::vector<bool>{false, false, false, true}));
}

} // namespace
