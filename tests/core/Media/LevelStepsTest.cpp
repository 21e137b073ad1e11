#include "KivroCore/Media/LevelSteps.h"

#include <gtest/gtest.h>

using namespace kivro;

namespace {
struct VolumeCase {
    const char* name;
    int key;
    bool fine;
    double volume;
    bool wasMuted;
    bool hasMute;
    std::optional<double> writesVolume;
    std::optional<bool> writesMute;
    double shownLevel;
    bool shownMuted;
    const char* symbol;
};

const VolumeCase kVolumeCases[] = {
    {"up from 0.97 snaps to 1 and stays capped",
     0,
     false,
     0.97,
     false,
     true,
     1.0,
     {},
     1.0,
     false,
     "speaker.wave.3.fill"},
    {"down from 0.05 snaps to 1/16 and reaches 0",
     1,
     false,
     0.05,
     false,
     true,
     0.0,
     {},
     0.0,
     false,
     "speaker.slash.fill"},
    {"fine up from 0.5", 0, true, 0.5, false, true, 0.515625, {}, 0.515625, false, "speaker.wave.2.fill"},
    {"up while muted unmutes", 0, false, 0.5, true, true, 0.5625, false, 0.5625, false,
     "speaker.wave.2.fill"},
    {"down while muted stays muted", 1, false, 0.5, true, true, 0.4375, {}, 0.0, true, "speaker.slash.fill"},
    {"mute toggles on", 7, false, 0.3, false, true, {}, true, 0.0, true, "speaker.slash.fill"},
    {"mute while muted shows the unsnapped volume",
     7,
     false,
     0.3,
     true,
     true,
     {},
     false,
     0.3,
     false,
     "speaker.wave.1.fill"},
    {"mute without a mute of its own writes nothing",
     7,
     false,
     0.8,
     false,
     false,
     {},
     {},
     0.0,
     true,
     "speaker.slash.fill"},
    {"up while muted without a mute writes only the volume",
     0,
     false,
     0.25,
     true,
     false,
     0.3125,
     {},
     0.3125,
     false,
     "speaker.wave.1.fill"},
    {"down at 0 stays 0", 1, false, 0.0, false, true, 0.0, {}, 0.0, false, "speaker.slash.fill"},
};
} // namespace

TEST(LevelStepsTest, SoundKeysWriteAndShowAsTabled) {
    for (const VolumeCase& c : kVolumeCases) {
        SCOPED_TRACE(c.name);
        const auto plan = LevelSteps::volumeKey(c.key, c.fine, c.volume, c.wasMuted, c.hasMute);
        ASSERT_EQ(plan.volume.has_value(), c.writesVolume.has_value());
        if (c.writesVolume) {
            EXPECT_DOUBLE_EQ(*plan.volume, *c.writesVolume);
        }
        EXPECT_EQ(plan.mute, c.writesMute);
        EXPECT_DOUBLE_EQ(plan.shownLevel, c.shownLevel);
        EXPECT_EQ(plan.shownMuted, c.shownMuted);
        EXPECT_EQ(LevelSteps::volumeSymbol(plan.shownLevel, plan.shownMuted), c.symbol);
    }
}

TEST(LevelStepsTest, SnapTakesHalvesAwayFromZeroAndSymbolsHaveTheirBounds) {
    // 0.09375 is exactly 1.5 steps: it goes up to 2 steps.
    EXPECT_DOUBLE_EQ(LevelSteps::snap(0.09375, 1.0 / 16), 0.125);
    EXPECT_DOUBLE_EQ(LevelSteps::snap(0.09374, 1.0 / 16), 0.0625);
    EXPECT_EQ(LevelSteps::volumeSymbol(0.3399, false), "speaker.wave.1.fill");
    EXPECT_EQ(LevelSteps::volumeSymbol(0.34, false), "speaker.wave.2.fill");
    EXPECT_EQ(LevelSteps::volumeSymbol(0.67, false), "speaker.wave.3.fill");
    EXPECT_EQ(LevelSteps::volumeSymbol(0.9, true), "speaker.slash.fill");
}

TEST(LevelStepsTest, BrightnessKeysStepOnTheirGrid) {
    struct Case {
        double brightness;
        bool up;
        bool fine;
        double expected;
        const char* symbol;
    };
    const Case cases[] = {
        {0.49, true, false, 0.5625, "sun.max.fill"},    // nearest(7.84) = 8, then one step
        {0.0, false, false, 0.0, "sun.min.fill"},       // stays at 0
        {1.0, true, false, 1.0, "sun.max.fill"},        // capped
        {0.5, false, true, 0.484375, "sun.min.fill"},   // fine: 32/64 − 1/64
        {0.46875, true, false, 0.5625, "sun.max.fill"}, // 7.5 rounds to 8
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.brightness);
        const double level = LevelSteps::brightnessKey(c.brightness, c.up, c.fine);
        EXPECT_DOUBLE_EQ(level, c.expected);
        EXPECT_EQ(LevelSteps::brightnessSymbol(level), c.symbol);
    }
}
