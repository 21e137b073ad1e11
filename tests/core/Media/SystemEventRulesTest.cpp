#include "KivroCore/Media/SystemEventRules.h"
#include "KivroCore/Media/BacklightLevel.h"
#include "KivroCore/Media/ColorText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace kivro;

TEST(SystemEventRulesTest, OnlyAnUnlockAfterMoreThanAMinuteGreets) {
    struct Case {
        const char* name;
        std::optional<double> lockedAt;
        double unlockAt;
        bool greets;
    };
    const Case cases[] = {
        {"exactly 60 s", 1000.0, 1060.0, false},
        {"61 s", 1000.0, 1061.0, true},
        {"no lock seen", std::nullopt, 5000.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LockGreeting lock;
        if (c.lockedAt)
            lock.locked(*c.lockedAt);
        EXPECT_EQ(lock.unlocked(c.unlockAt), c.greets);
        EXPECT_FALSE(lock.lockedAt);
        EXPECT_FALSE(lock.unlocked(c.unlockAt + 500)) << "a second unlock greets nobody";
    }
    // A second lock notice moves the lock time.
    LockGreeting lock;
    lock.locked(0);
    lock.locked(100);
    EXPECT_FALSE(lock.unlocked(150));
}

TEST(SystemEventRulesTest, HeadphoneNoticesFollowClassNameAndBattery) {
    EXPECT_TRUE(HeadphoneNotice::isAudio(0x240404));  // audio/video, wearable headset
    EXPECT_TRUE(HeadphoneNotice::isAudio(0x0418));    // headphones
    EXPECT_FALSE(HeadphoneNotice::isAudio(0x002580)); // a mouse
    EXPECT_FALSE(HeadphoneNotice::isAudio(std::nullopt));
    EXPECT_EQ(HeadphoneNotice::name("My AirPods Pro", "AirPods"), "My AirPods Pro");
    EXPECT_EQ(HeadphoneNotice::name("", "Studio"), "Studio");
    EXPECT_EQ(HeadphoneNotice::name("", ""), "Headphones");
    EXPECT_EQ(HeadphoneNotice::symbol("Jo's AIRPODS"), "airpods");
    EXPECT_EQ(HeadphoneNotice::symbol("Studio"), "headphones");
    EXPECT_EQ(HeadphoneNotice::label(80), "80%");
    EXPECT_EQ(HeadphoneNotice::label(0), "Connected");
    EXPECT_EQ(HeadphoneNotice::label(std::nullopt), "Connected");
}

TEST(SystemEventRulesTest, ColoursAreUpperCaseHexWithHalvesGoingUp) {
    EXPECT_EQ(colorHex(1, 128 / 255.0, 0), "#FF8000");
    EXPECT_EQ(colorHex(1, 1, 1), "#FFFFFF");
    EXPECT_EQ(colorHex(0.5, 0, 0), "#800000"); // 127.5 goes up to 128
    EXPECT_EQ(colorHex(-0.2, 1.7, 0), "#00FF00");
}

TEST(SystemEventRulesTest, BacklightFilesGiveALevelOnlyWhenBothHoldNumbers) {
    EXPECT_DOUBLE_EQ(*BacklightLevel::level("784\n", "1600\n"), 0.49);
    EXPECT_FALSE(BacklightLevel::level("garbage", "1600"));
    EXPECT_FALSE(BacklightLevel::level("5", "0"));
    EXPECT_FALSE(BacklightLevel::level("-5", "10"));
    EXPECT_FALSE(BacklightLevel::level("5 6", "10"));
    EXPECT_FALSE(BacklightLevel::level("", "10"));
    EXPECT_DOUBLE_EQ(*BacklightLevel::level("20", "10"), 1.0);
    EXPECT_EQ(BacklightLevel::rawValue(0.5625, 1600), 900);
    EXPECT_EQ(BacklightLevel::rawValue(2, 1600), 1600);
    EXPECT_EQ(BacklightLevel::rawValue(-1, 1600), 0);
}

TEST(SystemEventRulesTest, BacklightRawValueStaysWithinAHugeMaximum) {
    // Maximums past 2^53 are not exact as doubles: the product rounds above them.
    const long long huge = 9'999'999'999'999'999;
    const long long largest = std::numeric_limits<long long>::max();
    EXPECT_EQ(BacklightLevel::rawValue(1.0, huge), huge);
    EXPECT_EQ(BacklightLevel::rawValue(1.0, largest), largest);
    EXPECT_LE(BacklightLevel::rawValue(0.9999999999999999, huge), huge);
    EXPECT_GT(BacklightLevel::rawValue(0.9999999999999999, largest), largest / 2);
    EXPECT_EQ(BacklightLevel::rawValue(std::nan(""), huge), 0);
}
