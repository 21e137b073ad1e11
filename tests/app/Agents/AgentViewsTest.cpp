#include "Kivro/Agents/AgentHub.h"
#include "Kivro/Agents/AgentIcon.h"
#include "Kivro/Agents/AgentLink.h"
#include "Kivro/Agents/AgentRow.h"
#include "Kivro/Agents/AgentsPanel.h"
#include "Kivro/Agents/EmptyAgents.h"
#include "Kivro/Agents/PermissionCard.h"
#include "Kivro/Base/AppActions.h"
#include "Kivro/Base/HUDModel.h"
#include "Kivro/Base/NotchStatus.h"
#include "Kivro/Base/SettingKeys.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Kit/ElidedLabel.h"
#include "Kivro/Kit/IconButton.h"
#include "Kivro/Kit/PillButton.h"
#include "Kivro/Kit/Symbols.h"
#include "Kivro/Platform/fake/FakeClock.h"
#include "Kivro/Platform/fake/FakeSounds.h"
#include "Kivro/Platform/fake/FakeWindowSystem.h"
#include "KivroCore/Agents/AgentHookConfig.h"
#include "KivroCore/Support/Paths.h"

#include "TestEnv.h"

#include <QAbstractButton>
#include <gtest/gtest.h>

#include <filesystem>

#include <QLabel>
#include <QTest>
#include <QTextEdit>

using namespace kivro;
using namespace std::chrono_literals;

namespace {
const TimePoint kNow = dates::fromUnixSeconds(1.8e9);

AgentSession sessionIn(AgentSession::State state, std::string id = "s") {
    AgentSession s;
    s.id = std::move(id);
    s.cwd = "/src/kivro";
    s.state = std::move(state);
    s.updated = kNow - 90s;
    s.started = kNow - 600s;
    return s;
}

class AgentViews : public ::testing::Test {
protected:
    void SetUp() override {
        auto clock = std::make_unique<FakeClock>();
        m_clock = clock.get();
        Platform::setClock(std::move(clock));
        Platform::setSounds(std::make_unique<FakeSounds>());
        AgentHub::Surroundings around;
        around.now = [this] { return m_now; };
        around.frontmostApp = [this] { return m_front; };
        m_hub = std::make_unique<AgentHub>(m_settings, m_hud, m_status, "/nonexistent/agent.sock", around);
    }
    void TearDown() override {
        m_hub.reset();
        Platform::setSounds(nullptr);
        Platform::setClock(nullptr);
    }

    AgentHub::PermissionPrompt prompt(std::optional<std::string> detail, double ageSeconds) {
        return {QUuid::createUuid(),
                "s",
                AgentEvent::Source::codex,
                "kivro",
                "Bash",
                std::move(detail),
                m_now - std::chrono::duration<double>(ageSeconds),
                std::make_shared<AgentReply>(-1)};
    }

    // Time passes for the hub and for the process clock alike.
    void pass(double seconds) {
        m_now += std::chrono::duration<double>(seconds);
        m_clock->advance(seconds);
    }

    Settings m_settings{test::testHome() / "settings.json"};
    HUDModel m_hud;
    NotchStatus m_status;
    AppActions m_actions;
    FakeClock* m_clock = nullptr;
    TimePoint m_now = kNow;
    std::optional<std::string> m_front;
    std::unique_ptr<AgentHub> m_hub;
};

AgentEvent event(std::string id, AgentEvent::Kind kind) {
    return AgentEvent{
        AgentEvent::Source::claude, std::move(id), std::string("/src/") + "p", std::move(kind), {}};
}
} // namespace

TEST_F(AgentViews, CountdownShowsWholeSecondsLeftAndStopsAtZero) {
    EXPECT_EQ(PermissionCard(*m_hub, prompt(std::nullopt, 12.4), 0).countdownText(), "17s");
    EXPECT_EQ(PermissionCard(*m_hub, prompt(std::nullopt, 31), 0).countdownText(), "0s");
    PermissionCard card(*m_hub, prompt(std::nullopt, 0), 2);
    EXPECT_EQ(card.countdownText(), "30s");
    EXPECT_EQ(card.title(), "Codex wants to use Bash");
    EXPECT_EQ(card.findChild<QLabel*>("more")->text(), "+2 more");
    EXPECT_EQ(card.findChild<QTextEdit*>("detail"), nullptr);
    m_now += 5s;
    static_cast<FakeClock&>(Platform::clock()).advance(1);
    EXPECT_EQ(card.findChild<QLabel*>("countdown")->text(), "25s");
}

TEST_F(AgentViews, ALongDetailShowsThreeLinesMarkedCutWithTheWholeTextAsTooltip) {
    const std::string five = "one\ntwo\nthree\nfour\nfive";
    PermissionCard card(*m_hub, prompt(five, 1), 0);
    EXPECT_EQ(card.shownDetail(), "one\ntwo\nthree\u2026");
    EXPECT_TRUE(card.detailIsCut());
    EXPECT_EQ(card.findChild<QTextEdit*>("detail")->toolTip(), QString::fromStdString(five));
    EXPECT_TRUE(card.findChild<QTextEdit*>("detail")->isReadOnly());

    const std::string cutByTheAgent(300, 'x');
    PermissionCard full(*m_hub, prompt(cutByTheAgent, 1), 0);
    EXPECT_TRUE(full.shownDetail().endsWith(QChar(0x2026)));

    PermissionCard whole(*m_hub, prompt("rm -rf build", 1), 0);
    EXPECT_EQ(whole.shownDetail(), "rm -rf build");
    EXPECT_FALSE(whole.detailIsCut());
    EXPECT_TRUE(whole.findChild<QTextEdit*>("detail")->toolTip().isEmpty());
}

TEST(AgentRowText, SaysWhatTheSessionIsDoing) {
    using S = AgentSession::State;
    struct Case {
        S state;
        const char* text;
    };
    const Case cases[] = {
        {S{S::Working{}}, "Thinking\u2026"},
        {S{S::Working{"Edit"}}, "Working \u00b7 Edit"},
        {S{S::Waiting{"Wants to use Bash"}}, "Wants to use Bash"},
        {S{S::Done{}}, "Done"},
        {S{S::Done{"First line\n\nsecond\r\nthird\u2028fourth"}},
         "Done \u00b7 First line second third fourth"},
        {S{S::Idle{}}, "Idle"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AgentRow::stateText(sessionIn(c.state)), QString::fromUtf8(c.text));
}

TEST_F(AgentViews, ARowShowsTheTimeAgoAndOpenOnlyWithAHostApp) {
    AgentSession plain = sessionIn({AgentSession::State::Idle{}});
    AgentRow row(plain, [this] { return m_now; });
    EXPECT_EQ(row.timeText(), "1m ago");
    EXPECT_EQ(row.openButton(), nullptr);
    plain.hostApp = "org.gnome.Terminal";
    EXPECT_NE(AgentRow(plain, [this] { return m_now; }).openButton(), nullptr);

    // The button says which app it opens, by its desktop entry's name.
    test::writeFile(std::filesystem::path(qgetenv("XDG_DATA_HOME").toStdString()) / "applications" /
                        "org.example.Shell.desktop",
                    "[Desktop Entry]\nName=Example Shell\nExec=true\n");
    plain.hostApp = "org.example.Shell";
    EXPECT_EQ(AgentRow(plain, [this] { return m_now; }).openButton()->toolTip(), "Open Example Shell");
    plain.hostApp = "org.example.NotInstalled";
    EXPECT_EQ(AgentRow(plain, [this] { return m_now; }).openButton()->toolTip(),
              "Open the app the agent runs in");
}

// With no agent connected, "Connect…" leads to the agents' section of Settings through the app's slot.
TEST(EmptyAgentsText, ConnectOpensTheSettingsAtTheAgents) {
    std::vector<std::optional<SettingsPlace>> shown;
    AppActions actions;
    actions.showSettings = [&](std::optional<SettingsPlace> section) { shown.push_back(section); };
    EmptyAgents view(actions);
    QAbstractButton* connect = nullptr;
    for (auto* button : view.findChildren<QAbstractButton*>())
        if (button->text().startsWith(QStringLiteral("Connect")))
            connect = button;
    ASSERT_NE(connect, nullptr);
    connect->click();
    EXPECT_EQ(shown, (std::vector<std::optional<SettingsPlace>>{SettingsPlace::agents}));
}

TEST(EmptyAgentsText, WatchingNamesTheConnectedAgents) {
    EXPECT_EQ(EmptyAgents::watching(false, false, false, false), "");
    EXPECT_EQ(EmptyAgents::watching(false, true, false, false), "Codex");
    EXPECT_EQ(EmptyAgents::watching(true, false, true, false), "Claude Code and Grok");
    EXPECT_EQ(EmptyAgents::watching(true, true, true, false), "Claude Code, Codex and Grok");
    EXPECT_EQ(EmptyAgents::watching(true, true, true, true), "Claude Code, Codex, Grok and OpenCode");
}

TEST_F(AgentViews, EmptyStateInvitesOrSaysWhoIsWatched) {
    {
        EmptyAgents none(m_actions);
        EXPECT_FALSE(none.claude());
        EXPECT_NE(none.findChild<PillButton*>(), nullptr);
    }
    test::writeFile(AgentLink::codexHooksPath(),
                    AgentHookConfig::installCodex(std::nullopt, "/x/kivro-agent", false, 45));
    test::writeFile(AgentLink::claudeSettingsPath(), "{ not json");
    EmptyAgents codex(m_actions);
    EXPECT_TRUE(codex.codex());
    EXPECT_FALSE(codex.claude()) << "a settings file that is not JSON counts as not connected";
    EXPECT_EQ(codex.watching(), "Codex");
    EXPECT_NE(codex.findChild<QLabel*>("codexHint"), nullptr);
    EXPECT_EQ(codex.findChild<PillButton*>(), nullptr);
}

TEST_F(AgentViews, PanelShowsTheCardThenTheSessionsAndClearKeepsWaitingOnes) {
    AgentTracker tracker;
    tracker.apply(event("done", AgentEvent::Kind{AgentEvent::Kind::TurnDone{"ok"}}), kNow, std::nullopt);
    tracker.apply(event("work", AgentEvent::Kind{AgentEvent::Kind::ToolUse{"Edit"}}), kNow, std::nullopt);
    tracker.apply(event("wait", AgentEvent::Kind{AgentEvent::Kind::PermissionRequest{"Bash", {}}}), kNow,
                  std::nullopt);
    m_hub->setTracker(tracker);
    AgentsPanel panel(*m_hub, m_actions);
    EXPECT_EQ(panel.shows(), AgentsPanel::Shows::sessions);
    EXPECT_EQ(panel.countText(), "3");
    EXPECT_FALSE(panel.clearButton()->isHidden());
    EXPECT_EQ(panel.rows().size(), 3);

    panel.clear();
    EXPECT_EQ(panel.countText(), "1");
    ASSERT_EQ(m_hub->tracker().sessions().size(), 1u);
    EXPECT_EQ(m_hub->tracker().sessions()[0].id, "wait");
    EXPECT_TRUE(panel.clearButton()->isHidden()) << "no session is done";

    m_settings.set(Keys::agentApprovals, true);
    auto reply = std::make_shared<AgentReply>(-1);
    m_hub->receive(
        "claude\t{\"hook_event_name\":\"PermissionRequest\",\"session_id\":\"wait\",\"tool_name\":\"Bash\"}",
        reply);
    EXPECT_EQ(panel.shows(), AgentsPanel::Shows::card);
    ASSERT_NE(panel.card(), nullptr);
    m_hub->askInTerminal(m_hub->pending()[0].id);
    EXPECT_EQ(panel.shows(), AgentsPanel::Shows::sessions);

    m_hub->setTracker(AgentTracker{});
    EXPECT_EQ(panel.shows(), AgentsPanel::Shows::empty);
    EXPECT_NE(panel.emptyState(), nullptr);
}

// A stream of hook events changes the rows' texts, not the rows: each shows the session now in
// its place, and only a session of another agent or app needs a row of its own.
TEST_F(AgentViews, EventsUpdateTheRowsInPlace) {
    AgentsPanel panel(*m_hub, m_actions);
    auto receive = [&](const std::string& json) {
        m_hub->receive("claude\t" + json, std::make_shared<AgentReply>(-1));
    };
    for (const char* id : {"a", "b", "c"})
        receive(std::string(R"({"hook_event_name":"SessionStart","session_id":")") + id + "\"}");
    const QList<QWidget*> before = panel.rows();
    ASSERT_EQ(before.size(), 3);
    m_now += 5s;
    receive(R"({"hook_event_name":"PreToolUse","session_id":"a","tool_name":"Edit"})");
    ASSERT_EQ(panel.rows(), before);
    std::vector<std::string> ids;
    for (QWidget* row : panel.rows())
        ids.push_back(static_cast<AgentRow*>(row)->session().id);
    EXPECT_EQ(ids, (std::vector<std::string>{"a", "c", "b"}));
    EXPECT_EQ(panel.rows()[0]->findChild<ElidedLabel*>("state")->text(), "Working \u00b7 Edit");
    EXPECT_EQ(panel.rows()[1]->findChild<ElidedLabel*>("state")->text(), "Idle");

    m_front = "org.gnome.Terminal";
    receive(R"({"hook_event_name":"UserPromptSubmit","session_id":"b"})");
    EXPECT_NE(panel.rows()[0], before[0]) << "a row with an Open button of its own";
    EXPECT_NE(static_cast<AgentRow*>(panel.rows()[0])->openButton(), nullptr);
    EXPECT_EQ(panel.rows()[1], before[1]);
    EXPECT_EQ(panel.rows()[2], before[2]);
}

TEST_F(AgentViews, SessionAgesTickWhileThePanelIsShownAndRestWhileHidden) {
    AgentTracker tracker;
    tracker.apply(event("work", AgentEvent::Kind{AgentEvent::Kind::ToolUse{"Edit"}}), kNow, std::nullopt);
    m_hub->setTracker(tracker);
    m_now = kNow + std::chrono::duration<double>(50.5);
    AgentsPanel panel(*m_hub, m_actions);
    panel.show();
    ASSERT_EQ(panel.rows().size(), 1);
    const QLabel* age = panel.rows()[0]->findChild<QLabel*>("time");
    ASSERT_NE(age, nullptr);
    EXPECT_EQ(age->text(), "50s ago");
    pass(1);
    EXPECT_EQ(age->text(), "51s ago");
    pass(9);
    EXPECT_EQ(age->text(), "1m ago");
    pass(60);
    EXPECT_EQ(age->text(), "2m ago");

    panel.hide();
    pass(300);
    EXPECT_EQ(age->text(), "2m ago");
    panel.show();
    EXPECT_EQ(age->text(), "7m ago");
}

TEST(GrokMarkPath, IsACircleCrossedByOneDiagonal) {
    const QPainterPath path = GrokMark::path(QRectF(0, 0, 12, 12));
    const QRectF bounds = path.boundingRect();
    EXPECT_NEAR(bounds.left(), 0.6, 1e-9);
    EXPECT_NEAR(bounds.right(), 11.4, 1e-9);
    EXPECT_NEAR(bounds.top(), 1.1, 1e-9);
    EXPECT_NEAR(bounds.bottom(), 10.9, 1e-9);
    // The circle of diameter 9.8 around the centre, and the diagonal's two ends.
    EXPECT_TRUE(path.contains(QPointF(6, 6)));
    const int n = path.elementCount();
    ASSERT_GE(n, 2);
    EXPECT_EQ(QPointF(path.elementAt(n - 2)), QPointF(0.6, 10.6));
    EXPECT_EQ(QPointF(path.elementAt(n - 1)), QPointF(11.4, 1.4));
    EXPECT_EQ(AgentIcon(AgentEvent::Source::grok).size(), QSize(26, 26));
    EXPECT_EQ(AgentIcon(AgentEvent::Source::claude).size(), QSize(26, 26));
}

TEST(AgentSymbols, EverySymbolTheAgentViewsUseHasAnIcon) {
    QIcon::setThemeSearchPaths({"/usr/share/icons"});
    QIcon::setThemeName("Adwaita");
    for (const char* symbol :
         {"asterisk", "chevron.left.forwardslash.chevron.right", "curlybraces", "checkmark.circle.fill",
          "xmark.circle.fill", "exclamationmark.bubble.fill", "checkmark", "xmark", "terminal", "link",
          "sparkles", "arrow.up.forward.app", "exclamationmark.triangle.fill", "checkmark.shield"})
        EXPECT_FALSE(Symbols::icon(symbol).isNull()) << symbol;
}

TEST(AgentRowOpen, BringsForwardTheNewestWindowOfTheHostAppElseDoesNothing) {
    auto owned = std::make_unique<FakeWindowSystem>();
    FakeWindowSystem* windows = owned.get();
    Platform::setWindowSystem(std::move(owned));
    windows->clients = {11, 12, 13};
    windows->alive = {11, 12, 13};
    windows->apps = {{11, "org.gnome.Terminal"}, {12, "firefox"}, {13, "org.gnome.Terminal"}};
    EXPECT_TRUE(AgentRow::openApp("org.gnome.Terminal"));
    EXPECT_EQ(windows->activations, QList<WindowSystem::WindowId>{13});
    // No window and no desktop entry in the private data folders: nothing happens.
    EXPECT_FALSE(AgentRow::openApp("com.example.gone"));
    EXPECT_EQ(windows->activations.size(), 1);
    Platform::setWindowSystem(nullptr);
}

TEST(OneLine, OutsideTextCannotBreakTheLineOrReorderTheRow) {
    const std::pair<QString, QString> cases[] = {
        {"a\nb\r\n\tc", "a b c"},
        {QString("line ") + QChar(0x202E) + "www.example", "line  www.example"},
        {QString("x") + QChar(0x2067) + "y" + QChar(0x2069) + "z", "x y z"},
        {"<img src=x> & <a href=\"file:///etc\">", "<img src=x> & <a href=\"file:///etc\">"},
        {QString::fromUtf8("\u05E9\u05DC\u05D5\u05DD"), QString::fromUtf8("\u05E9\u05DC\u05D5\u05DD")},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(oneLine(in), out) << in.toStdString();
}
