#include "Kivro/Agents/AgentLink.h"
#include "Kivro/Agents/AgentHub.h"
#include "Kivro/Agents/AgentsSettingsSection.h"
#include "Kivro/Agents/InstalledApps.h"
#include "Kivro/Base/HUDModel.h"
#include "Kivro/Base/NotchStatus.h"
#include "Kivro/Base/SettingKeys.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Platform/fake/FakeClock.h"
#include "Kivro/Platform/fake/FakeSounds.h"
#include "KivroCore/Agents/AgentHookConfig.h"
#include "KivroCore/Agents/ForeignFile.h"
#include "KivroCore/MCP/MCPSocketBridge.h"
#include "KivroCore/Support/Files.h"
#include "KivroCore/Support/FolderLock.h"
#include "KivroCore/Support/Paths.h"

#include "ScratchDisk.h"
#include "TestEnv.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>

using namespace kivro;
namespace fs = std::filesystem;

namespace {
class AgentLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings = std::make_unique<Settings>(test::testHome() / ".config/Kivro/settings.json");
    }

    static nlohmann::json json(const fs::path& path) { return nlohmann::json::parse(test::readFile(path)); }
    static bool hasGroup(const fs::path& path, const char* event) {
        const auto j = json(path);
        return j.contains("hooks") && j["hooks"].contains(event);
    }

    std::unique_ptr<Settings> settings;
};
} // namespace

TEST_F(AgentLinkTest, ConnectingClaudeInstallsTheScriptAndBacksUpAnExistingFileOnce) {
    AgentLink::connectClaude(*settings, false);
    EXPECT_FALSE(fs::exists(ForeignFile::backupPath(AgentLink::claudeSettingsPath())));
    EXPECT_EQ(files::permissions(AgentLink::helperPath()), std::optional<mode_t>(0755));
    EXPECT_EQ(test::readFile(AgentLink::helperPath()),
              test::readFile(test::sourceDir() / "resources/kivro-agent"));
    EXPECT_TRUE(hasGroup(AgentLink::claudeSettingsPath(), "Stop"));
    EXPECT_FALSE(settings->find(Keys::agentApprovals).value_or(true));

    const std::string first = test::readFile(AgentLink::claudeSettingsPath());
    AgentLink::connectClaude(*settings, true);
    EXPECT_EQ(test::readFile(ForeignFile::backupPath(AgentLink::claudeSettingsPath())), first);
    AgentLink::connectClaude(*settings, false);
    EXPECT_EQ(test::readFile(ForeignFile::backupPath(AgentLink::claudeSettingsPath())), first)
        << "the backup keeps the file from before the first change";
}

TEST_F(AgentLinkTest, ALinkedSettingsFileIsEditedAtItsTargetAndStaysALink) {
    const fs::path real = test::testHome() / "dotfiles/grok.json";
    test::writeFile(real, R"({"theme":"dark"})");
    fs::create_directories(AgentLink::grokHooksPath().parent_path());
    fs::create_symlink(real, AgentLink::grokHooksPath());
    AgentLink::connectGrok();
    EXPECT_TRUE(fs::is_symlink(AgentLink::grokHooksPath()));
    EXPECT_EQ(json(real)["theme"], "dark");
    EXPECT_TRUE(hasGroup(real, "StopCancelled"));
    EXPECT_EQ(test::readFile(ForeignFile::backupPath(real)), R"({"theme":"dark"})");
}

TEST_F(AgentLinkTest, CodexPermissionGroupFollowsTheApprovalsSwitch) {
    AgentLink::connectCodex(*settings);
    EXPECT_FALSE(hasGroup(AgentLink::codexHooksPath(), "PermissionRequest"));
    AgentLink::connectClaude(*settings, true);
    EXPECT_TRUE(hasGroup(AgentLink::codexHooksPath(), "PermissionRequest"));
    AgentLink::disconnectClaude(*settings);
    EXPECT_FALSE(hasGroup(AgentLink::codexHooksPath(), "PermissionRequest"));
    EXPECT_FALSE(AgentHookConfig::claudeStatus(test::readFile(AgentLink::claudeSettingsPath())).connected);
    EXPECT_TRUE(AgentLink::codexConnected());
}

TEST_F(AgentLinkTest, ASettingsFileThatIsAnArrayShowsTheErrorAndTheSwitchStaysOff) {
    test::writeFile(AgentLink::claudeSettingsPath(), "[1, 2]");
    fs::create_directories(paths::home() / ".grok");
    AgentsSettingsSection section(*settings);
    section.claudeSwitch()->click();
    EXPECT_FALSE(section.claudeSwitch()->isChecked());
    EXPECT_EQ(section.errorLabel()->text(),
              "The agent's hooks file isn't a JSON object, so Kivro left it alone.");
    EXPECT_FALSE(section.errorLabel()->parentWidget()->isHidden());
    EXPECT_EQ(test::readFile(AgentLink::claudeSettingsPath()), "[1, 2]");
    EXPECT_TRUE(section.testButton()->isHidden());

    section.grokSwitch()->click();
    EXPECT_TRUE(section.grokSwitch()->isChecked());
    EXPECT_TRUE(section.errorLabel()->parentWidget()->isHidden()) << "a later success clears the error";
    EXPECT_FALSE(section.testButton()->isHidden());
}

TEST_F(AgentLinkTest, SwitchesShowTheApprovalsRowAndTheCodexHintOnlyWhileTheyApply) {
    fs::create_directories(paths::home() / ".claude");
    fs::create_directories(paths::home() / ".codex");
    AgentsSettingsSection section(*settings);
    EXPECT_TRUE(section.approvalsSwitch()->parentWidget()->isHidden());
    section.claudeSwitch()->click();
    EXPECT_FALSE(section.approvalsSwitch()->parentWidget()->isHidden());
    section.approvalsSwitch()->click();
    EXPECT_TRUE(section.approvalsSwitch()->isChecked());
    EXPECT_TRUE(settings->value(Keys::agentApprovals));
    EXPECT_TRUE(section.codexHint()->isHidden());
    section.codexSwitch()->click();
    EXPECT_FALSE(section.codexHint()->isHidden());
    section.codexSwitch()->click();
    EXPECT_TRUE(section.codexHint()->isHidden());
}

// An agent that is not on this computer gets no folder: ticking it says so and writes nothing,
// so Settings and the AI apps' link still see it absent. Its program on PATH is enough to link it.
TEST_F(AgentLinkTest, TickingAnAgentThatIsNotOnThisComputerSaysSoAndWritesNothing) {
    struct Case {
        const char* name;
        QCheckBox* (AgentsSettingsSection::*box)() const;
        fs::path folder;
        const char* program;
    };
    const Case cases[] = {
        {"Claude Code", &AgentsSettingsSection::claudeSwitch, paths::home() / ".claude", "claude"},
        {"Codex", &AgentsSettingsSection::codexSwitch, paths::home() / ".codex", "codex"},
        {"Grok", &AgentsSettingsSection::grokSwitch, paths::home() / ".grok", "grok"},
        {"OpenCode", &AgentsSettingsSection::openCodeSwitch, paths::home() / ".config" / "opencode",
         "opencode"},
    };
    const fs::path tools = test::makeTempDir("tools");
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (tools.string() + ":" + oldPath).c_str(), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AgentsSettingsSection section(*settings);
        QCheckBox* box = (section.*c.box)();
        box->click();
        EXPECT_FALSE(box->isChecked());
        EXPECT_FALSE(fs::exists(c.folder));
        EXPECT_FALSE(fs::exists(AgentLink::helperPath())) << "nothing is written for an absent agent";
        EXPECT_TRUE(
            section.errorLabel()->text().startsWith(QString::fromUtf8(c.name) + " isn't on this computer"))
            << section.errorLabel()->text().toStdString();
        EXPECT_FALSE(section.errorLabel()->parentWidget()->isHidden());
        EXPECT_FALSE(InstalledApps::isInstalled(*MCPClient::find("codex")));
        EXPECT_FALSE(InstalledApps::isInstalled(*MCPClient::find("claude-code")));

        // Installed and not yet run: the program alone is enough.
        test::writeFile(tools / c.program, "#!/bin/sh\n");
        fs::permissions(tools / c.program, fs::perms(0755));
        box->click();
        EXPECT_TRUE(box->isChecked());
        EXPECT_TRUE(section.errorLabel()->parentWidget()->isHidden());
        fs::remove(tools / c.program);
        fs::remove_all(c.folder);
        fs::remove_all(AgentLink::helperPath().parent_path());
    }
    ::setenv("PATH", oldPath.c_str(), 1);
}

TEST_F(AgentLinkTest, TheSectionShowsAgentsSetUpAndLinkedWhileKivroRan) {
    AgentsSettingsSection section(*settings);
    const auto captions = [&section] {
        QStringList texts;
        for (const QLabel* label : section.findChildren<QLabel*>())
            texts << label->text();
        return texts;
    };
    section.show();
    EXPECT_TRUE(captions().contains("Codex isn't set up on this computer yet"));
    EXPECT_TRUE(captions().contains("Grok isn't set up on this computer yet"));
    section.hide();

    // Codex is installed, and its hooks linked by another Kivro's helper, while the form is hidden.
    fs::create_directories(paths::home() / ".codex");
    fs::create_directories(paths::home() / ".grok");
    AgentLink::connectGrok();
    section.show();
    EXPECT_TRUE(captions().contains("Adds hooks to ~/.codex/hooks.json"));
    EXPECT_FALSE(captions().contains("Codex isn't set up on this computer yet"));
    EXPECT_TRUE(captions().contains("Adds Kivro hooks to ~/.grok/hooks/kivro.json"));
    EXPECT_TRUE(section.grokSwitch()->isChecked());
    EXPECT_FALSE(section.codexSwitch()->isChecked());
    EXPECT_FALSE(section.testButton()->isHidden());
}

TEST_F(AgentLinkTest, ASocketFolderThatCannotBeWrittenIsNamedInTheSectionAndTriedAgain) {
    test::ScratchDisk disk(paths::productFolder());
    KIVRO_NEEDS_SCRATCH_DISK(disk);
    disk.setReadOnly(true);
    auto clockPtr = std::make_unique<FakeClock>();
    FakeClock& clock = *clockPtr;
    Platform::setClock(std::move(clockPtr));
    // The app holds its data folder, as a running Kivro does.
    FolderLock running(disk.path());
    ASSERT_EQ(running.acquire(), FolderLock::Outcome::held);
    HUDModel hud;
    NotchStatus status;
    AgentHub hub(*settings, hud, status, (disk.path() / "agent.sock").string());
    AgentsSettingsSection section(*settings, &hub);
    EXPECT_TRUE(section.socketLabel()->parentWidget()->isHidden()) << "nothing to say before the start";
    hub.start();
    EXPECT_FALSE(hub.isListening());
    ASSERT_TRUE(hub.socketFailure());
    EXPECT_EQ(hub.socketFailure()->kind, SaveFailure::Kind::readOnly);
    EXPECT_EQ(section.socketLabel()->text(), "Coding agents can't reach Kivro: the disk is read-only.");
    EXPECT_FALSE(section.socketLabel()->parentWidget()->isHidden());
    // AI apps' live tools are told the app runs, and why they cannot reach it.
    try {
        MCPSocketBridge::send({{"tool", "get_clipboard"}}, (disk.path() / "agent.sock").string(), 1);
        ADD_FAILURE() << "nobody listens";
    } catch (const MCPBridgeError& error) {
        EXPECT_EQ(error.kind(), MCPBridgeError::Kind::unreachable);
        EXPECT_EQ(error.reason(), "its data folder (" + disk.path().string() + ") is on a read-only disk");
    }

    disk.setReadOnly(false);
    clock.advance(AgentHub::kRetrySocketSeconds - 1);
    EXPECT_FALSE(hub.isListening());
    clock.advance(1);
    EXPECT_TRUE(hub.isListening()) << "tried again once the folder takes writes";
    EXPECT_TRUE(section.socketLabel()->parentWidget()->isHidden());
    hub.stop();
    Platform::setClock(nullptr);
}

TEST_F(AgentLinkTest, SendTestGivesThreeFinishedTestSessionsThroughTheRealScript) {
    Platform::setClock(std::make_unique<FakeClock>());
    Platform::setSounds(std::make_unique<FakeSounds>());
    {
        HUDModel hud;
        NotchStatus status;
        AgentHub hub(*settings, hud, status, (paths::productFolder() / "agent.sock").string());
        hub.start();
        ASSERT_TRUE(hub.isListening());
        AgentLink::connectClaude(*settings, false);
        AgentLink::connectCodex(*settings);
        AgentLink::connectGrok();
        AgentLink::sendTest();
        ASSERT_TRUE(QTest::qWaitFor([&] { return hub.tracker().sessions().size() == 3; }, 10000));
        for (const AgentSession& s : hub.tracker().sessions()) {
            EXPECT_EQ(s.project(), "Kivro test") << s.id;
            EXPECT_EQ(s.state, AgentSession::State{AgentSession::State::Done{"Hello from Kivro"}}) << s.id;
        }
        EXPECT_NE(hub.tracker().session("test-claude"), nullptr);
        EXPECT_NE(hub.tracker().session("test-grok"), nullptr);
        EXPECT_NE(hub.tracker().session("codex:/Kivro test"), nullptr);
    }
    Platform::setSounds(nullptr);
    Platform::setClock(nullptr);
}
