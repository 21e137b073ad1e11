#include "KivroCore/AI/SpeechLevel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace kivro;

namespace {
std::vector<float> sine(float amplitude, std::size_t n = 800) {
    std::vector<float> out(n);
    for (std::size_t i = 0; i < n; ++i)
        out[i] = amplitude * std::sin(float(i) * 0.3f);
    return out;
}
float level(const std::vector<float>& v) {
    return speechLevel(v.data(), v.size());
}
} // namespace

TEST(SpeechLevelTest, SpeechIsAboveTheQuietLineAndRoomNoiseBelow) {
    EXPECT_GT(level(sine(0.1f)), 0.2f) << "plain speech";
    EXPECT_GT(level(sine(0.03f)), 0.2f) << "soft speech";
    EXPECT_LT(level(sine(0.003f)), 0.2f) << "room noise";
    EXPECT_LT(level(sine(0.02f, 16000) /* the warm-up's noise level */), 0.6f);
}

TEST(SpeechLevelTest, BadBlocksGiveSilenceOrTheTop) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(speechLevel(nullptr, 0), 0.0f);
    EXPECT_EQ(level({}), 0.0f);
    EXPECT_EQ(level({0.0f}), 0.0f);
    EXPECT_EQ(level(std::vector<float>(800, 0.0f)), 0.0f);
    EXPECT_EQ(level({nan, inf, -inf}), 0.0f);
    EXPECT_EQ(level(std::vector<float>(800, 7.0f)), 1.0f) << "clipping";
    EXPECT_GT(level({0.5f}), 0.0f) << "one sample";
}
