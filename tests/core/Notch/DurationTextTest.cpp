#include "KivroCore/Notch/DurationText.h"

#include <gtest/gtest.h>

#include <limits>
#include <ostream>

namespace {

struct ClockCase {
    const char* name;
    double seconds;
    const char* text;
};

void PrintTo(const ClockCase& c, std::ostream* os) {
    *os << c.name;
}

class Clock : public ::testing::TestWithParam<ClockCase> {};

TEST_P(Clock, FormatsSeconds) {
    EXPECT_EQ(kivro::clock(GetParam().seconds), GetParam().text);
}

constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// clang-format off
INSTANTIATE_TEST_SUITE_P(Durations, Clock, ::testing::Values(
    ClockCase{"zero", 0, "0:00"},
    ClockCase{"rounds_down", 59.4, "0:59"},
    ClockCase{"half_rounds_up", 59.5, "1:00"},
    ClockCase{"half_second", 0.5, "0:01"},
    ClockCase{"minutes_unpadded", 61, "1:01"},
    ClockCase{"ten_minutes", 600, "10:00"},
    ClockCase{"last_before_hour", 3599, "59:59"},
    ClockCase{"rounds_into_hour", 3599.5, "1:00:00"},
    ClockCase{"hour_minute_second", 3661, "1:01:01"},
    ClockCase{"ten_hours", 36000, "10:00:00"},
    ClockCase{"hundred_hours", 360000, "100:00:00"},
    ClockCase{"negative", -5, "0:00"},
    ClockCase{"negative_half", -0.5, "0:00"},
    ClockCase{"negative_zero", -0.0, "0:00"},
    ClockCase{"not_a_number", nan, "0:00"},
    ClockCase{"infinite", inf, "0:00"},
    ClockCase{"minus_infinite", -inf, "0:00"},
    ClockCase{"lowest", std::numeric_limits<double>::lowest(), "0:00"},
    ClockCase{"capped", 1e300, "277777777777:46:40"}));
// clang-format on

} // namespace
