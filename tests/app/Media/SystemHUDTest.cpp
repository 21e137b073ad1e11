#include "Kivro/Media/SystemHUD.h"
#include "Kivro/Base/HUDModel.h"
#include "Kivro/Base/SettingKeys.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Kit/Palette.h"
#include "Kivro/Media/AudioDevices.h"
#include "Kivro/Platform/fake/FakeBacklight.h"
#include "Kivro/Platform/fake/FakeClock.h"
#include "Kivro/Platform/fake/FakeSoundServer.h"
#include "TestEnv.h"

#include <gtest/gtest.h>

using namespace kivro;

namespace {
constexpr std::uint32_t kSpeakers = 3;
constexpr std::uint32_t kMic = 9;

class SystemHUDTest : public ::testing::Test {
protected:
    void SetUp() override {
        Platform::setClock(std::make_unique<FakeClock>());
        auto server = std::make_unique<FakeSoundServer>();
        sound = server.get();
        sound->devices[kSpeakers] = {"Speakers", true, 0.5, true, false, true};
        sound->devices[kMic] = {"Microphone", false, 0.6, true, false, true};
        sound->defaultOutput = kSpeakers;
        sound->defaultInput = kMic;
        Platform::setSoundServer(std::move(server));
        auto panel = std::make_unique<FakeBacklight>();
        backlight = panel.get();
        Platform::setBacklight(std::move(panel));
    }
    void TearDown() override {
        Platform::setSoundServer(nullptr);
        Platform::setBacklight(nullptr);
    }
    FakeSoundServer::Fake& speakers() { return sound->devices[kSpeakers]; }
    FakeSoundServer::Fake& mic() { return sound->devices[kMic]; }
    HUDModel::HUD shown() {
        const auto& current = hud.current();
        EXPECT_TRUE(current.has_value());
        return current.value_or(HUDModel::HUD{});
    }

    FakeSoundServer* sound = nullptr;
    FakeBacklight* backlight = nullptr;
    Settings settings{test::testHome() / "settings.json"};
    HUDModel hud;
};
} // namespace

TEST_F(SystemHUDTest, VolumeKeysWriteTheDeviceAndShowIt) {
    speakers().volume = 0.97;
    ASSERT_TRUE(SystemHUD::volumeKey(hud, 0, false));
    EXPECT_DOUBLE_EQ(*speakers().volume, 1.0);
    EXPECT_EQ(shown(), (HUDModel::HUD{"speaker.wave.3.fill", 1.0, std::nullopt, std::nullopt}));

    speakers().volume = 0.5;
    speakers().muted = true;
    ASSERT_TRUE(SystemHUD::volumeKey(hud, 0, false));
    EXPECT_DOUBLE_EQ(*speakers().volume, 0.5625);
    EXPECT_EQ(speakers().muted, false);

    ASSERT_TRUE(SystemHUD::volumeKey(hud, 7, false));
    EXPECT_EQ(speakers().muted, true);
    EXPECT_EQ(shown(), (HUDModel::HUD{"speaker.slash.fill", 0.0, std::nullopt, std::nullopt}));
    ASSERT_TRUE(SystemHUD::volumeKey(hud, 1, false));
    EXPECT_DOUBLE_EQ(*speakers().volume, 0.5);
    EXPECT_EQ(speakers().muted, true);
    EXPECT_EQ(shown().symbol, "speaker.slash.fill");
}

TEST_F(SystemHUDTest, ARefusedWriteShowsTheLevelAsItStands) {
    speakers().volume = 0.5;
    sound->refuseWrites = true;
    ASSERT_TRUE(SystemHUD::volumeKey(hud, 0, false));
    EXPECT_DOUBLE_EQ(*speakers().volume, 0.5);
    EXPECT_EQ(shown(), (HUDModel::HUD{"speaker.wave.2.fill", 0.5, std::nullopt, std::nullopt}));
    ASSERT_TRUE(SystemHUD::volumeKey(hud, 7, false));
    EXPECT_EQ(speakers().muted, false);
    EXPECT_EQ(shown(), (HUDModel::HUD{"speaker.wave.2.fill", 0.5, std::nullopt, std::nullopt}));
}

TEST_F(SystemHUDTest, KeysTheAppCannotServeGoToTheDesktop) {
    speakers().volumeSettable = false;
    EXPECT_FALSE(SystemHUD::volumeKey(hud, 0, false));
    sound->defaultOutput.reset();
    EXPECT_FALSE(SystemHUD::volumeKey(hud, 0, false));
    backlight->device.reset();
    EXPECT_FALSE(SystemHUD::brightnessKey(hud, true, false));
    EXPECT_FALSE(hud.current().has_value());
    EXPECT_EQ(sound->writes, 0);
}

TEST_F(SystemHUDTest, BrightnessKeysStepTheBuiltInPanel) {
    backlight->level = 0.49;
    ASSERT_TRUE(SystemHUD::brightnessKey(hud, true, false));
    EXPECT_DOUBLE_EQ(*backlight->level, 0.5625);
    EXPECT_EQ(shown(), (HUDModel::HUD{"sun.max.fill", 0.5625, std::nullopt, Palette::gold()}));

    backlight->level = 0.0;
    ASSERT_TRUE(SystemHUD::brightnessKey(hud, false, false));
    EXPECT_DOUBLE_EQ(*backlight->level, 0.0);
    EXPECT_EQ(shown(), (HUDModel::HUD{"sun.min.fill", 0.0, std::nullopt, Palette::gold()}));

    backlight->refuseWrites = true;
    EXPECT_FALSE(SystemHUD::brightnessKey(hud, true, false));
}

TEST_F(SystemHUDTest, MicrophoneWithAMuteUsesIt) {
    EXPECT_FALSE(AudioDevices::micMuted());
    AudioDevices::setMicMuted(settings, true);
    EXPECT_EQ(mic().muted, true);
    EXPECT_DOUBLE_EQ(*mic().volume, 0.6);
    EXPECT_TRUE(AudioDevices::micMuted());
    AudioDevices::setMicMuted(settings, false);
    EXPECT_FALSE(AudioDevices::micMuted());
}

TEST_F(SystemHUDTest, MicrophoneWithoutAMuteGoesThroughItsVolume) {
    mic().muted.reset();
    AudioDevices::setMicMuted(settings, true);
    EXPECT_DOUBLE_EQ(*mic().volume, 0.0);
    EXPECT_TRUE(AudioDevices::micMuted());
    EXPECT_DOUBLE_EQ(settings.find(Keys::micVolumeBeforeMute).value_or(-1), 0.6);
    // Muting again at 0 keeps the stored level.
    AudioDevices::setMicMuted(settings, true);
    EXPECT_DOUBLE_EQ(settings.find(Keys::micVolumeBeforeMute).value_or(-1), 0.6);
    AudioDevices::setMicMuted(settings, false);
    EXPECT_DOUBLE_EQ(*mic().volume, 0.6);
    EXPECT_FALSE(AudioDevices::micMuted());
}

TEST_F(SystemHUDTest, MicrophoneRestoresTheDefaultLevelWhenNothingUsableWasStored) {
    mic().muted.reset();
    mic().volume = 0.0;
    EXPECT_TRUE(AudioDevices::micMuted());
    settings.set(SettingKey<QString>{"micVolumeBeforeMute"}, "loud");
    AudioDevices::setMicMuted(settings, false);
    EXPECT_DOUBLE_EQ(*mic().volume, 0.75);

    // Neither a mute nor a volume: never muted, and nothing to do.
    mic().volume.reset();
    EXPECT_FALSE(AudioDevices::micMuted());
    AudioDevices::setMicMuted(settings, true);
    EXPECT_FALSE(mic().volume.has_value());

    sound->defaultInput.reset();
    EXPECT_FALSE(AudioDevices::micMuted());
    const int writes = sound->writes;
    AudioDevices::setMicMuted(settings, true);
    EXPECT_EQ(sound->writes, writes);
}

TEST_F(SystemHUDTest, OutputsListOnlyDevicesThatPlay) {
    const auto outputs = AudioDevices::outputs();
    ASSERT_EQ(outputs.size(), 1u);
    EXPECT_EQ(outputs[0], (AudioDevices::Device{kSpeakers, "Speakers"}));
    EXPECT_EQ(AudioDevices::defaultDevice(AudioDevices::Selector::defaultInput), kMic);
}
