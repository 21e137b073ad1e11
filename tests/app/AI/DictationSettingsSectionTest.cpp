#include "Kivro/Dictation/DictationSettingsSection.h"

#include "Kivro/Base/AIClient.h"
#include "Kivro/Base/HUDModel.h"
#include "Kivro/Base/PasteQueue.h"
#include "Kivro/Base/SettingKeys.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Dictation/Dictation.h"
#include "Kivro/Platform/fake/FakeAudioRecorder.h"
#include "Kivro/Platform/fake/FakeClock.h"
#include "Kivro/Platform/fake/FakeKeyMonitor.h"
#include "Kivro/Platform/fake/FakeSpeechEngines.h"
#include "Kivro/Platform/fake/MemoryKeyStore.h"

#include "TestEnv.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace kivro;

namespace {

class DictationSettingsSectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        Platform::setClock(std::make_unique<FakeClock>());
        auto monitor = std::make_unique<FakeKeyMonitor>();
        keys = monitor.get();
        Platform::setKeyMonitor(std::move(monitor));
        settings = std::make_unique<Settings>(test::testHome() / "settings.json");
        client = std::make_unique<AIClient>(*settings, keyStore, test::testHome() / "ai-requests.jsonl");
        dictation = std::make_unique<Dictation>(
            *settings, hud, engines, recorder, [this]() -> AIClient& { return *client; },
            [this]() -> PasteQueue& { return pasteQueue; });
    }
    std::unique_ptr<DictationSettingsSection> section() {
        auto s = std::make_unique<DictationSettingsSection>(*dictation, *settings);
        s->show();
        return s;
    }

    FakeKeyMonitor* keys = nullptr;
    FakeSpeechEngines engines;
    FakeAudioRecorder recorder;
    std::unique_ptr<Settings> settings;
    MemoryKeyStore keyStore;
    std::unique_ptr<AIClient> client;
    HUDModel hud;
    PasteQueue pasteQueue;
    std::unique_ptr<Dictation> dictation;
};

} // namespace

TEST_F(DictationSettingsSectionTest, ShowsTheDefaultsWithNothingStored) {
    auto s = section();
    EXPECT_EQ(s->styleBox()->currentText(), "Light: fillers and punctuation, on this computer");
    EXPECT_EQ(s->languageBox()->currentText(), "Detect automatically");
    EXPECT_EQ(s->languageBox()->count(), 16);
    EXPECT_EQ(s->wordsField()->toPlainText(), "");
    EXPECT_EQ(s->wordsField()->placeholderText(), "Names and jargon, separated by commas");
    EXPECT_FALSE(s->statusLabel()->isVisible());
    EXPECT_TRUE(s->engineNote()->isVisible()) << "no model installed";
    EXPECT_EQ(s->engineNote()->text(), "Dictation needs a speech engine: install pocketsphinx-en-us.");

    engines.packaged = test::makeTempDir("model");
    auto withModel = section();
    EXPECT_FALSE(withModel->engineNote()->isVisible());
}

TEST_F(DictationSettingsSectionTest, WritesTheThreeKeysAsTheyChange) {
    auto s = section();
    s->styleBox()->setCurrentIndex(2);
    emit s->styleBox()->activated(2);
    EXPECT_EQ(settings->find(Keys::dictationStyle).value_or(QString()), "polish");
    EXPECT_EQ(dictation->style(), DictationStyle::polish);
    const int german = s->languageBox()->findText("German");
    s->languageBox()->setCurrentIndex(german);
    emit s->languageBox()->activated(german);
    EXPECT_EQ(settings->find(Keys::dictationLanguage).value_or(QString()), "de");
    QTest::keyClicks(s->wordsField(), "Zephyr");
    EXPECT_EQ(settings->value(Keys::dictationWords), "Zephyr");

    settings->set(Keys::dictationStyle, "fancy");
    settings->set(Keys::dictationLanguage, "xx");
    auto again = section();
    EXPECT_EQ(dictation->style(), DictationStyle::light) << "an unknown style counts as light";
    EXPECT_EQ(again->languageBox()->currentIndex(), -1) << "an unknown language is shown as none";
    EXPECT_EQ(again->wordsField()->toPlainText(), "Zephyr");
}

TEST_F(DictationSettingsSectionTest, OffersOnlyWhatTheSpeechEngineUses) {
    auto all = section();
    EXPECT_TRUE(all->languageBox()->isVisible());
    EXPECT_TRUE(all->wordsBlock()->isVisible());
    EXPECT_TRUE(all->howTo()->text().startsWith("Hold right Alt and talk"))
        << all->howTo()->text().toStdString();
    EXPECT_FALSE(all->howTo()->text().contains("understands only"));

    // An engine of English alone that takes no custom words: no choice of language (and no
    // "Detect automatically"), no words field, and the caption says which language it hears.
    engines.understood = {"en"};
    engines.customWords = false;
    auto english = section();
    EXPECT_FALSE(english->languageBox()->isVisible());
    EXPECT_EQ(english->languageBox()->findData("auto"), -1);
    EXPECT_FALSE(english->wordsBlock()->isVisible());
    EXPECT_TRUE(english->howTo()->text().endsWith("The speech engine here understands only English."));

    // Where right Alt is AltGr, the caption names the key that is held instead.
    keys->setSpecialKey(KeyMonitor::SpecialKey::rightCtrl);
    EXPECT_TRUE(english->howTo()->text().startsWith("Hold right Ctrl and talk"));
}

TEST_F(DictationSettingsSectionTest, TheStatusRowFollowsTheLastFailure) {
    auto s = section();
    recorder.next.assign(16000, 0.1f);
    dictation->start(false);
    dictation->finish();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dictation->status().has_value(); }, 5000));
    EXPECT_TRUE(s->statusLabel()->isVisible());
    EXPECT_EQ(s->statusLabel()->text(), "Set up dictation in Settings first.");
}
