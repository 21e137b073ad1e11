#include "Kivro/Settings/Onboarding.h"
#include "Kivro/Agents/AgentLink.h"
#include "Kivro/App/AppParts.h"
#include "Kivro/App/WelcomePlug.h"
#include "Kivro/Base/HUDModel.h"
#include "Kivro/Base/HotKey.h"
#include "Kivro/Base/NotchHost.h"
#include "Kivro/Base/SettingKeys.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Base/TrustPoll.h"
#include "Kivro/Pet/PetModel.h"
#include "Kivro/Platform/fake/FakeCalendarStore.h"
#include "Kivro/Platform/fake/FakeTrust.h"
#include "Kivro/Settings/LoginItem.h"
#include "Kivro/Settings/PermissionsStep.h"
#include "Kivro/Settings/SettingsHooks.h"
#include "KivroCore/Agents/AgentHookConfig.h"
#include "KivroCore/Agents/ForeignFile.h"
#include "KivroCore/Support/Paths.h"

#include "../Shell/FakeDesktop.h"

#include "TestEnv.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>

using namespace kivro;
namespace fs = std::filesystem;

namespace {

// Which tab the finished tour opened.
class OpenedNotch final : public NotchHost {
public:
    void open(NotchTab tab, bool focus) override { opened.emplace_back(tab, focus); }
    void collapseAll() override {}
    bool anyExpanded() const override { return false; }

    std::vector<std::pair<NotchTab, bool>> opened;
};

class TourTest : public ::testing::Test {
protected:
    void SetUp() override {
        desktop = test::FakeDesktop::install();
        settingsHooks.applyHUD = [this] { ++hudApplied; };
    }
    // The app's parts, the pet's name read from this test's settings.
    WelcomeParts parts() {
        WelcomeParts out = welcomeParts(app);
        out.petName = [this] { return pet.name(); };
        return out;
    }
    OnboardingView* view() const { return tour.window()->findChild<OnboardingView*>(); }

    test::FakeDesktop desktop;
    AppParts app;
    Settings settings{test::testHome() / "settings.json"};
    SettingsHooks settingsHooks;
    HUDModel hud;
    PetModel pet{settings, hud};
    int hudApplied = 0;
    OpenedNotch notch;
    Onboarding tour{settings, settingsHooks, parts(), [this]() -> NotchHost& { return notch; }};
};

QStringList titles(const PermissionsStep& page) {
    QStringList out;
    for (PermissionRow* row : page.rows())
        out << row->title();
    return out;
}

} // namespace

TEST_F(TourTest, WalksThePagesWithReturnAndFinishesInTheNotch) {
    desktop.hotKeys->grabbed[1] = HotKey::kClipboardChord; // as the launch takes it
    tour.show();
    QWidget* window = tour.window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->size(), QSize(520, 480));
    EXPECT_EQ(view()->step(), 0);
    EXPECT_TRUE(view()->footer()->isHidden()) << "page 0 moves on by itself";

    view()->setStep(1);
    EXPECT_FALSE(view()->footer()->isHidden());
    EXPECT_EQ(view()->button()->text(), "Continue");
    QTest::keyClick(view(), Qt::Key_Return);
    EXPECT_EQ(view()->step(), 2);
    EXPECT_EQ(view()->button()->text(), "Let's go");

    settings.set(Keys::petName, "Pip");
    auto* tips = qobject_cast<TipsStep*>(view()->page());
    ASSERT_NE(tips, nullptr);
    EXPECT_EQ(tips->title()->text(), "How Pip helps");
    EXPECT_EQ(tips->tipTitles().at(1), "Shift+Super+Space opens your clipboard");
    EXPECT_EQ(tips->tipTitles().last(), "Right-click the notch for the menu") << "where Settings are";
    // A Wayland session without the desktop's shortcut service: the key is heard only in X11 apps;
    // with no key at all, the tip names none.
    desktop.hotKeys->everyApp = false;
    emit desktop.hotKeys->reachChanged();
    EXPECT_EQ(tips->tipTitles().at(1), "Shift+Super+Space opens your clipboard in X11 apps");
    desktop.hotKeys->grabbed.clear();
    emit desktop.hotKeys->reachChanged();
    EXPECT_EQ(tips->tipTitles().at(1), "The notch keeps your clipboard");

    EXPECT_TRUE(notch.opened.empty());
    QTest::keyClick(view(), Qt::Key_Return);
    EXPECT_TRUE(settings.value(Keys::onboarded));
    EXPECT_EQ(tour.window(), nullptr);
    EXPECT_EQ(notch.opened, (std::vector<std::pair<NotchTab, bool>>{{NotchTab::home, false}}))
        << "the notch opens on its home tab without taking the keyboard";
    QTest::qWait(0);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(TourTest, ClosedOnPageOneItComesBackThere) {
    tour.show();
    QWidget* window = tour.window();
    view()->setStep(1);
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(settings.value(Keys::onboarded));
    tour.show();
    EXPECT_EQ(tour.window(), window);
    EXPECT_EQ(view()->step(), 1);
    EXPECT_TRUE(window->isVisible());
}

TEST_F(TourTest, WithoutAgentsThePermissionsPageHasThreeRows) {
    PermissionsStep page(settings, settingsHooks, parts());
    EXPECT_EQ(titles(page),
              (QStringList{"Volume & brightness in the notch", "Your next meeting", "Open at login"}));
    EXPECT_EQ(page.agentsRow(), nullptr);
    EXPECT_EQ(page.title()->text(), "Give Tuk some superpowers");

    page.loginRow()->allowButton()->click();
    EXPECT_TRUE(page.loginRow()->granted());
    EXPECT_TRUE(LoginItem::isEnabled());
}

TEST_F(TourTest, TheVolumeRowAsksForAccessibilityAndFollowsTheGrant) {
    desktop.trust->accessibility = false;
    PermissionsStep page(settings, settingsHooks, parts());
    page.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.trustPoll().trusted().has_value(); }, 3000));
    EXPECT_FALSE(page.volumeRow()->granted());
    EXPECT_EQ(hudApplied, 0);

    page.volumeRow()->allowButton()->click();
    EXPECT_TRUE(settings.value(Keys::hudReplace));
    EXPECT_EQ(desktop.trust->accessibilityRequests, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.volumeRow()->granted(); }, 1800));
    QTest::qWait(1200);
    EXPECT_EQ(hudApplied, 1);
}

TEST_F(TourTest, TheVolumeRowIsTickedOnlyWhileTheDisplayIsOn) {
    desktop.trust->accessibility = true;
    PermissionsStep page(settings, settingsHooks, parts());
    page.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return page.trustPoll().trusted().has_value(); }, 3000));
    EXPECT_FALSE(page.volumeRow()->granted()) << "allowed, but the display is off";

    page.volumeRow()->allowButton()->click();
    EXPECT_TRUE(settings.value(Keys::hudReplace));
    EXPECT_TRUE(page.volumeRow()->granted());

    // Switched off in Settings: the row offers it again.
    settings.set(Keys::hudReplace, false);
    EXPECT_FALSE(page.volumeRow()->granted());
}

TEST_F(TourTest, OnlyGrokInstalledGetsItsHooksWithABackupKeptOnASecondRun) {
    const fs::path hooks = AgentLink::grokHooksPath();
    const std::string original =
        R"({"hooks": {"Stop": [{"hooks": [{"type": "command", "command": "mine"}]}]}})";
    test::writeFile(hooks, original);
    PermissionsStep page(settings, settingsHooks, parts());
    ASSERT_NE(page.agentsRow(), nullptr);
    EXPECT_FALSE(page.agentsRow()->granted());
    page.agentsRow()->allowButton()->click();
    EXPECT_TRUE(page.agentsRow()->granted());
    EXPECT_TRUE(AgentHookConfig::grokStatus(test::readFile(hooks)).connected);
    EXPECT_EQ(test::readFile(ForeignFile::backupPath(hooks)), original);
    EXPECT_FALSE(fs::exists(paths::home() / ".claude"));

    AgentLink::linkInstalled(app.settings());
    EXPECT_EQ(test::readFile(ForeignFile::backupPath(hooks)), original) << "the first backup stays";
}

TEST_F(TourTest, LinkingAgentsKeepsTheUsersApprovalsChoice) {
    fs::create_directories(paths::home() / ".claude");
    app.settings().set(Keys::agentApprovals, true);
    AgentLink::linkInstalled(app.settings());
    EXPECT_TRUE(app.settings().value(Keys::agentApprovals));
    const auto status = AgentHookConfig::claudeStatus(test::readFile(AgentLink::claudeSettingsPath()));
    EXPECT_TRUE(status.connected);
    EXPECT_TRUE(status.approvals);
    EXPECT_TRUE(AgentLink::anyLinked());
}

TEST_F(TourTest, AnUnreadableAgentFileLeavesTheRowOnAllow) {
    fs::create_directories(paths::home() / ".claude");
    test::writeFile(AgentLink::claudeSettingsPath(), "{ // a comment\n \"x\": 1 }}");
    test::writeFile(AgentLink::grokHooksPath(), "{ not json");
    PermissionsStep page(settings, settingsHooks, parts());
    page.agentsRow()->allowButton()->click();
    EXPECT_FALSE(page.agentsRow()->granted());
    EXPECT_EQ(test::readFile(AgentLink::claudeSettingsPath()), "{ // a comment\n \"x\": 1 }}");
}
