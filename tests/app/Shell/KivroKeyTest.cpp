#include "FakeDesktop.h"

#include "Kivro/Base/AppActions.h"
#include "Kivro/Base/HUDModel.h"
#include "Kivro/Base/KivroKey.h"
#include "Kivro/Base/SettingKeys.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Kit/Palette.h"

#include "TestEnv.h"

#include <gtest/gtest.h>

using namespace kivro;

namespace {
using Event = KeyMonitor::Event;

class KivroKeyTest : public ::testing::Test {
protected:
    void SetUp() override {
        desktop = test::FakeDesktop::install();
        actions.runWriteAction = [this] { ++writes; };
        actions.beginEditSession = [this] { ++edits; };
        actions.dictationIsRecording = [this] { return recording; };
        actions.dictationIsLocked = [this] { return locked; };
        actions.finishDictation = [this] {
            ++finishes;
            recording = false;
        };
    }

    KivroKey& installed() {
        key = std::make_unique<KivroKey>(settings, actions, hud);
        key->apply();
        return *key;
    }
    void send(Event event) { desktop.keys->send(event); }
    void advance(double seconds) { desktop.clock->advance(seconds); }
    void tap() {
        send(Event::SpecialDown);
        advance(0.08);
        send(Event::SpecialUp);
    }

    test::FakeDesktop desktop;
    Settings settings{test::testHome() / "settings.json"};
    AppActions actions;
    HUDModel hud;
    std::unique_ptr<KivroKey> key;
    int writes = 0, edits = 0, finishes = 0;
    bool recording = false, locked = false;
};
} // namespace

TEST_F(KivroKeyTest, AQuickTapWritesOnceWhenTheDoubleTapWindowHasPassed) {
    installed();
    tap();
    EXPECT_TRUE(key->isTicking());
    advance(0.29);
    EXPECT_EQ(writes, 0);
    advance(0.05);
    EXPECT_EQ(writes, 1);
    EXPECT_FALSE(key->isTicking());
    advance(2);
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(edits, 0);
}

TEST_F(KivroKeyTest, ALetterDuringThePressCancelsTheGesture) {
    installed();
    send(Event::SpecialDown);
    advance(0.1);
    send(Event::OtherKey);
    advance(0.1);
    send(Event::SpecialUp);
    advance(1);
    EXPECT_EQ(writes, 0);
    EXPECT_EQ(edits, 0);
    EXPECT_FALSE(hud.current());
}

TEST_F(KivroKeyTest, ALetterRightAfterATapConfirmsItAtOnce) {
    installed();
    tap();
    advance(0.1);
    send(Event::OtherKey);
    EXPECT_EQ(writes, 1);
}

TEST_F(KivroKeyTest, ADoubleTapStartsAnEditSession) {
    installed();
    tap();
    advance(0.1);
    tap();
    advance(1);
    EXPECT_EQ(edits, 1);
    EXPECT_EQ(writes, 0);
}

TEST_F(KivroKeyTest, AHoldShowsThatDictationNeedsASpeechEngine) {
    installed();
    send(Event::SpecialDown);
    advance(0.5);
    EXPECT_FALSE(key->isTicking());
    ASSERT_TRUE(hud.current());
    const HUDModel::HUD shown = *hud.current();
    EXPECT_EQ(shown.symbol, "mic.slash.fill");
    EXPECT_EQ(shown.label, QString("Needs speech engine"));
    EXPECT_EQ(shown.tint, Palette::gold());
    send(Event::OtherKey); // ignored while holding
    send(Event::SpecialUp);
    EXPECT_EQ(writes + edits + finishes, 0);
    advance(2.5);
    EXPECT_FALSE(hud.current());
}

TEST_F(KivroKeyTest, AHoldStartsDictationAndADoubleTapHoldStartsItHandsFree) {
    std::vector<bool> starts;
    bool model = true;
    actions.startDictation = [&](bool handsFree) {
        if (!model)
            return false;
        starts.push_back(handsFree);
        recording = true;
        locked = handsFree;
        return true;
    };
    installed();
    send(Event::SpecialDown);
    advance(0.5);
    EXPECT_EQ(starts, std::vector<bool>{false});
    EXPECT_FALSE(hud.current()) << "no warning when it starts";
    send(Event::SpecialUp);
    EXPECT_EQ(finishes, 1);

    tap();
    advance(0.05);
    send(Event::SpecialDown);
    advance(0.5);
    send(Event::SpecialUp);
    EXPECT_EQ(starts, (std::vector<bool>{false, true}));
    EXPECT_EQ(finishes, 1) << "hands-free keeps recording after the release";
    tap();
    advance(0.4);
    EXPECT_EQ(finishes, 2);

    model = false;
    advance(1);
    send(Event::SpecialDown);
    advance(0.5);
    ASSERT_TRUE(hud.current());
    EXPECT_EQ(hud.current()->label, QString("Needs speech engine"));
    send(Event::SpecialUp);
}

TEST_F(KivroKeyTest, ARepeatedPressReportIsOnePress) {
    installed();
    send(Event::SpecialDown);
    send(Event::SpecialDown);
    advance(0.05);
    send(Event::SpecialDown);
    send(Event::SpecialUp);
    send(Event::SpecialUp);
    advance(0.4);
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(edits, 0);
}

TEST_F(KivroKeyTest, WhileRecordingATapOrAPlainHoldsEndFinishesDictation) {
    installed();
    recording = true;
    tap();
    advance(0.4);
    EXPECT_EQ(finishes, 1);
    EXPECT_EQ(writes, 0);

    recording = true;
    send(Event::SpecialDown);
    advance(0.5);
    send(Event::SpecialUp);
    EXPECT_EQ(finishes, 2);

    recording = true;
    locked = true; // hands-free: the release leaves it running
    send(Event::SpecialDown);
    advance(0.5);
    send(Event::SpecialUp);
    EXPECT_EQ(finishes, 2);
}

TEST_F(KivroKeyTest, AppliesOnlyWhenOnAndAllowedAndInstallsOnce) {
    settings.set(Keys::kivroKeyEnabled, false);
    installed();
    EXPECT_FALSE(key->isInstalled());
    EXPECT_EQ(desktop.trust->inputChecks, 0); // the desktop is not asked while off

    settings.set(SettingKey<QString>{"kivroKeyEnabled"}, "off"); // not a Boolean: counts as on
    EXPECT_TRUE(key->isInstalled()) << "the key follows its switch";
    key->apply();
    EXPECT_TRUE(key->isInstalled());
    EXPECT_EQ(desktop.keys->installs, 1);
    settings.set(Keys::kivroKeyEnabled, false);
    EXPECT_FALSE(key->isInstalled());
    settings.set(Keys::kivroKeyEnabled, true);
    EXPECT_EQ(desktop.keys->installs, 2);

    desktop.trust->input = false;
    key->apply();
    EXPECT_FALSE(key->isInstalled());
    EXPECT_FALSE(desktop.keys->isInstalled());
    tap();
    advance(1);
    EXPECT_EQ(writes, 0);
}
