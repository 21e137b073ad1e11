#include "Kivro/AI/AISettingsSection.h"
#include "Kivro/AI/VerifySheet.h"
#include "Kivro/Base/AppActions.h"
#include "Kivro/Base/HUDModel.h"
#include "Kivro/Base/KivroKey.h"
#include "Kivro/Base/SettingKeys.h"
#include "Kivro/Base/TrustPoll.h"
#include "Kivro/Platform/FeatureModule.h"
#include "Kivro/Platform/fake/FakeKeyMonitor.h"
#include "Kivro/Platform/fake/FakeTrust.h"

#include "AIClientFixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

using namespace kivro;
using namespace kivro::test;

namespace {

class AISettingsSectionTest : public AIClientFixture {
protected:
    void SetUp() override {
        AIClientFixture::SetUp();
        // The web view is the rig's to test; here the sheet goes without it.
        Platform::setModuleLoader(
            std::make_unique<ModuleLoader>(QString::fromStdString(makeTempDir("no-modules").string())));
        auto trust = std::make_unique<FakeTrust>();
        trust->input = false; // the key monitor stays out of these tests
        trust_ = trust.get();
        Platform::setTrust(std::move(trust));
        auto monitor = std::make_unique<FakeKeyMonitor>();
        keyMonitor = monitor.get();
        Platform::setKeyMonitor(std::move(monitor));
        kivroKey = std::make_unique<KivroKey>(*settings, actions, hud);
    }

    void TearDown() override {
        section.reset();
        poll.reset();
        kivroKey.reset();
        Platform::setModuleLoader(nullptr);
        AIClientFixture::TearDown();
    }

    void makeSection() {
        poll = std::make_unique<TrustPoll>(kPollMs);
        poll->start();
        section =
            std::make_unique<AISettingsSection>(*client, *settings, *poll, QUrl("http://127.0.0.1:9/verify"));
        section->setReveal([this](const std::filesystem::path& p) { revealed.push_back(p); });
        section->resize(560, 420);
    }

    void showSection() {
        section->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(section.get()));
    }

    FakeTrust* trust_ = nullptr;
    FakeKeyMonitor* keyMonitor = nullptr;
    AppActions actions;
    HUDModel hud;
    std::unique_ptr<KivroKey> kivroKey;
    static constexpr int kPollMs = 200;
    std::unique_ptr<TrustPoll> poll;
    std::unique_ptr<AISettingsSection> section;
    std::vector<std::filesystem::path> revealed;
};

TEST_F(AISettingsSectionTest, StatusReadsOnThenTheActionsLeft) {
    server.setQuota(std::nullopt);
    registerOrFail();
    ASSERT_FALSE(client->remainingToday());
    server.setQuota(42);
    makeSection();
    EXPECT_EQ(section->statusValue()->text(), "On");
    EXPECT_FALSE(section->turnOnRow()->isVisibleTo(section.get()));
    showSection(); // coming on screen asks for the allowance
    ASSERT_TRUE(waitFor([&] { return section->statusValue()->text() != "On"; }));
    EXPECT_EQ(section->statusValue()->text(), QString::fromUtf8("On · 42 actions left today"));
    EXPECT_TRUE(section->turnOffButton()->isVisible());
}

TEST_F(AISettingsSectionTest, TurnOffForgetsTheInstallAndItsKey) {
    registerOrFail();
    ASSERT_TRUE(keys.item("installKey"));
    makeSection();
    showSection();
    section->turnOffButton()->click();
    EXPECT_FALSE(client->installID());
    EXPECT_TRUE(settings->value(Keys::aiInstallID).isEmpty());
    EXPECT_FALSE(keys.item("installKey"));
    EXPECT_FALSE(section->turnOffButton()->isVisible());
    EXPECT_FALSE(section->statusRow()->isVisible());
    EXPECT_TRUE(section->turnOnButton()->isVisible());
}

TEST_F(AISettingsSectionTest, ShowWhatWasSentWaitsForTheLog) {
    registerOrFail();
    makeSection();
    showSection();
    EXPECT_FALSE(section->showSentButton()->isEnabled());
    server.script("/v1/chat", FakeAIServer::Answer::events({delta("hi"), doneEvent()}));
    runStream("/v1/chat");
    ASSERT_TRUE(std::filesystem::exists(logFile));
    ASSERT_TRUE(waitFor([&] { return section->showSentButton()->isEnabled(); }));
    section->showSentButton()->click();
    ASSERT_EQ(revealed.size(), 1u);
    EXPECT_EQ(revealed[0], logFile);
}

TEST_F(AISettingsSectionTest, LastFailureShowsAsSelectableText) {
    registerOrFail();
    makeSection();
    showSection();
    EXPECT_FALSE(section->failureRow()->isVisible());
    server.script("/v1/chat", FakeAIServer::Answer::json(500, {{"message", "<b>down</b>"}}));
    runStream("/v1/chat");
    ASSERT_TRUE(section->failureRow()->isVisible());
    EXPECT_TRUE(section->failureLabel()->text().endsWith("<b>down</b>"));
    EXPECT_EQ(section->failureLabel()->textFormat(), Qt::PlainText);
}

TEST_F(AISettingsSectionTest, KeySwitchAsksForTrustOnlyWhenTurnedOnUntrusted) {
    trust_->accessibility = false;
    settings->set(Keys::kivroKeyEnabled, false);
    makeSection();
    showSection();
    EXPECT_FALSE(section->keySwitch()->isChecked());
    EXPECT_FALSE(section->trustWarning()->isVisible());

    section->keySwitch()->click();
    EXPECT_TRUE(settings->find(Keys::kivroKeyEnabled).value_or(false));
    EXPECT_EQ(trust_->accessibilityRequests, 1);

    section->keySwitch()->click();
    EXPECT_FALSE(settings->value(Keys::kivroKeyEnabled));
    EXPECT_EQ(trust_->accessibilityRequests, 1);
}

TEST_F(AISettingsSectionTest, TheKeySwitchNamesTheKeyTheLayoutLeavesFree) {
    makeSection();
    EXPECT_EQ(section->keySwitch()->text(), "Kivro key: right Alt");
    EXPECT_FALSE(section->keyHelp()->text().contains("AltGr"));

    keyMonitor->setSpecialKey(KeyMonitor::SpecialKey::rightCtrl);
    EXPECT_EQ(section->keySwitch()->text(), "Kivro key: right Ctrl");
    EXPECT_TRUE(section->keyHelp()->text().endsWith(
        "Right Alt is AltGr on this keyboard layout, so the Kivro key is right Ctrl."));
}

TEST_F(AISettingsSectionTest, WarningFollowsTheSettingsWindowsTrustPoll) {
    trust_->accessibility = false;
    makeSection();
    showSection();
    ASSERT_TRUE(waitFor([&] { return section->trustWarning()->isVisible(); }));
    trust_->accessibility = true;
    ASSERT_TRUE(waitFor([&] { return !section->trustWarning()->isVisible(); }));
}

TEST_F(AISettingsSectionTest, TurnOnOpensTheCheckAndItsFirstTokenRegisters) {
    makeSection();
    showSection();
    EXPECT_TRUE(section->turnOnButton()->isVisible());
    section->turnOnButton()->click();
    VerifySheet* sheet = section->sheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->webView(), nullptr);
    EXPECT_EQ(sheet->status(),
              QString::fromUtf8("The check can't be shown: Kivro's web view module is missing."));
    sheet->takeToken("first");
    sheet->takeToken("second");
    EXPECT_EQ(sheet->status(), QString::fromUtf8("Turning on…"));
    ASSERT_TRUE(waitFor([&] { return section->sheet() == nullptr; }));
    EXPECT_TRUE(client->installID());
    EXPECT_EQ(server.requests("/v1/register").size(), 1u);
    EXPECT_TRUE(section->statusRow()->isVisible());
}

TEST_F(AISettingsSectionTest, RefusedTokenKeepsTheSheetOpenForTheNext) {
    makeSection();
    showSection();
    section->turnOnButton()->click();
    VerifySheet* sheet = section->sheet();
    ASSERT_NE(sheet, nullptr);
    server.script("/v1/register", FakeAIServer::Answer::json(403, {{"message", "That check didn't pass."}}));
    sheet->takeToken("stale");
    ASSERT_TRUE(waitFor([&] { return !sheet->isWorking(); }));
    EXPECT_EQ(sheet->status(), "That check didn't pass.");
    EXPECT_EQ(section->sheet(), sheet);
    sheet->takeToken("fresh");
    ASSERT_TRUE(waitFor([&] { return section->sheet() == nullptr; }));
    EXPECT_EQ(server.requests("/v1/register").size(), 2u);
    EXPECT_TRUE(client->installID());
}

TEST_F(AISettingsSectionTest, AnUnreachableServiceIsNamedInTheSheet) {
    makeSection();
    showSection();
    section->turnOnButton()->click();
    VerifySheet* sheet = section->sheet();
    ASSERT_TRUE(sheet);
    settings->set(Keys::aiBaseURL, "http://127.0.0.1:9"); // nothing listens there
    sheet->takeToken("token");
    ASSERT_TRUE(waitFor([&] { return !sheet->isWorking(); }));
    EXPECT_EQ(sheet->status(), "Connection refused");
    EXPECT_EQ(section->sheet(), sheet) << "the sheet stays open for another try";
    EXPECT_FALSE(client->installID());
}

TEST_F(AISettingsSectionTest, APageThatFailsToLoadIsSaidInWordsAndItsCodeOnlyLogged) {
    makeSection();
    showSection();
    section->turnOnButton()->click();
    VerifySheet* sheet = section->sheet();
    ASSERT_TRUE(sheet);
    const struct {
        const char* reason;
        bool offline;
    } cases[] = {{"net::ERR_NAME_NOT_RESOLVED", true},
                 {"net::ERR_INTERNET_DISCONNECTED", true},
                 {"net::ERR_CONNECTION_REFUSED", false},
                 {"net::ERR_SSL_PROTOCOL_ERROR", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        sheet->pageFailed(QString::fromLatin1(c.reason));
        EXPECT_TRUE(sheet->status().startsWith("The check couldn't load"));
        EXPECT_FALSE(sheet->status().contains("ERR_")) << sheet->status().toStdString();
        EXPECT_EQ(sheet->status().contains("offline"), c.offline) << sheet->status().toStdString();
    }
}

TEST_F(AISettingsSectionTest, CancelClosesTheSheetWithAIStillOff) {
    makeSection();
    showSection();
    section->turnOnButton()->click();
    ASSERT_NE(section->sheet(), nullptr);
    section->sheet()->cancelButton()->click();
    ASSERT_TRUE(waitFor([&] { return section->sheet() == nullptr; }));
    EXPECT_FALSE(client->installID());
    EXPECT_TRUE(server.requests("/v1/register").empty());
}

} // namespace
