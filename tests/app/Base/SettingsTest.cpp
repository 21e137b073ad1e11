#include "Kivro/Base/Settings.h"
#include "Kivro/Base/SettingKeys.h"

#include "TestEnv.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <cmath>

using namespace kivro;

TEST(Settings, EmitsOneChangePerAlteringWriteOnTheKeysChannel) {
    Settings settings(test::testHome() / "settings.json");
    QSignalSpy spy(&settings, &Settings::changed);
    QSignalSpy notch(&settings.channel(Keys::notchEnabled), &SettingChannel::changed);
    QSignalSpy name(&settings.channel(Keys::petName), &SettingChannel::changed);
    settings.set(Keys::notchEnabled, false);
    settings.set(Keys::notchEnabled, false); // equal: silent
    settings.set(Keys::petName, "Pip");
    settings.set(Keys::petGenome, QByteArray("\x01\x02", 2));
    settings.set(Keys::petGenome, QByteArray("\x01\x02", 2));
    settings.remove(Keys::petName);
    settings.remove(Keys::petName);
    settings.set(Keys::micVolumeBeforeMute, std::nan("")); // not stored, so no change either
    EXPECT_EQ(spy.count(), 4);
    EXPECT_EQ(notch.count(), 1);
    EXPECT_EQ(name.count(), 2);
    EXPECT_EQ(&settings.channel(SettingKey<QString>{"petName"}), &settings.channel(Keys::petName))
        << "one channel per name in the file, whatever type reads it";
    EXPECT_FALSE(settings.value(Keys::notchEnabled));
    EXPECT_EQ(settings.value(Keys::petName), "Tuk");
}

TEST(Settings, AWatcherHearsOnlyItsKeyWithTheNewValue) {
    Settings settings(test::testHome() / "settings.json");
    QObject context;
    std::vector<bool> heard;
    int plain = 0;
    settings.watch(Keys::lyricsEnabled, &context, [&](bool on) { heard.push_back(on); });
    settings.watch(Keys::lyricsEnabled, &context, [&] { ++plain; });
    settings.set(Keys::airpodsHUD, true);
    settings.set(Keys::lyricsEnabled, true);
    settings.set(Keys::lyricsEnabled, true);
    settings.remove(Keys::lyricsEnabled);
    EXPECT_EQ(heard, (std::vector<bool>{true, false}));
    EXPECT_EQ(plain, 2);
    {
        QObject gone;
        settings.watch(Keys::lyricsEnabled, &gone, [&] { ++plain; });
    }
    settings.set(Keys::lyricsEnabled, true);
    EXPECT_EQ(plain, 3) << "a watcher ends with its context";
}

TEST(Settings, ANumberOutsideItsBoundsReadsAsTheKeySays) {
    Settings settings(test::testHome() / "settings.json");
    constexpr SettingKey<qint64> limit{"clipLimit", 200, 1, 10000};
    struct Case {
        std::int64_t stored;
        qint64 limit;
        qint64 morning;
    };
    for (const Case& c : {Case{5000, 5000, 480}, Case{0, 1, 0}, Case{-3, 1, 480}, Case{99999, 10000, 480},
                          Case{1439, 1439, 1439}, Case{1440, 1440, 480}}) {
        settings.store().setInt("clipLimit", c.stored);
        settings.store().setInt("briefMorningMinute", c.stored);
        EXPECT_EQ(settings.value(limit), c.limit) << c.stored;
        EXPECT_EQ(settings.value(Keys::briefMorningMinute), c.morning) << c.stored;
    }
    // A write is clamped into the bounds.
    settings.set(limit, 0);
    EXPECT_EQ(settings.store().intValue("clipLimit"), 1);
    settings.set(limit, 20000);
    EXPECT_EQ(settings.store().intValue("clipLimit"), 10000);
}

TEST(Settings, AValueOfAnotherTypeReadsAsTheDefault) {
    Settings settings(test::testHome() / "settings.json");
    settings.store().setString("memoryEnabled", "yes");
    settings.store().setDouble("focusMinutes", 2.5);
    settings.store().setInt("petName", 7);
    settings.store().setString("petGenome", "text");
    settings.store().setList("memoryPausedUntil", nlohmann::json::array());
    EXPECT_FALSE(settings.value(Keys::memoryEnabled));
    EXPECT_EQ(settings.value(Keys::focusMinutes), 25);
    EXPECT_EQ(settings.value(Keys::petName), "Tuk");
    EXPECT_FALSE(settings.value(Keys::petGenome));
    EXPECT_FALSE(settings.value(Keys::memoryPausedUntil));
    EXPECT_TRUE(settings.contains(Keys::petGenome));
}

TEST(Settings, ALooseSwitchReadsNumbersAndWords) {
    Settings settings(test::testHome() / "settings.json");
    EXPECT_FALSE(settings.value(Keys::notchAllDisplays));
    struct Case {
        nlohmann::json stored;
        bool on;
    };
    for (const Case& c : {Case{true, true}, Case{0, false}, Case{2, true}, Case{0.5, true}, Case{"YES", true},
                          Case{" true", true}, Case{"no", false}, Case{"", false}, Case{"7", true}}) {
        if (c.stored.is_boolean())
            settings.store().setBool("notchAllDisplays", c.stored.get<bool>());
        else if (c.stored.is_number_integer())
            settings.store().setInt("notchAllDisplays", c.stored.get<int>());
        else if (c.stored.is_number())
            settings.store().setDouble("notchAllDisplays", c.stored.get<double>());
        else
            settings.store().setString("notchAllDisplays", c.stored.get<std::string>());
        EXPECT_EQ(settings.value(Keys::notchAllDisplays), c.on) << c.stored.dump();
    }
    settings.set(Keys::notchAllDisplays, true);
    EXPECT_EQ(settings.store().boolValue("notchAllDisplays"), true) << "written as a Bool";
}
