#include "FakeDesktop.h"

#include "Kivro/Agents/AgentHub.h"
#include "Kivro/App/AppDelegate.h"
#include "Kivro/App/AppParts.h"
#include "Kivro/Base/AppActions.h"
#include "Kivro/Base/HotKey.h"
#include "Kivro/Base/NotchStatus.h"
#include "Kivro/Base/SettingKeys.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Chat/ReminderStore.h"
#include "Kivro/FocusTimer/FocusTimer.h"
#include "Kivro/Media/KeepAwake.h"
#include "Kivro/Pet/PetModel.h"
#include "Kivro/Pet/SkinLibrary.h"
#include "KivroCore/Clipboard/ClipboardStore.h"

#include "KivroCore/Support/Paths.h"
#include "TestEnv.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <csignal>
#include <optional>

using namespace kivro;

namespace {
class AppDelegateTest : public ::testing::Test {
protected:
    void SetUp() override {
        desktop = test::FakeDesktop::install();
        // No update or flags request leaves the tests, and no media adapter starts.
        app.settings().set(Keys::updateAutoCheck, false);
        app.media().setProgram({});
    }

    QStringList ran(const QSignalSpy& spy) const {
        QStringList out;
        for (const auto& call : spy)
            out << call.at(0).toString();
        return out;
    }

    test::FakeDesktop desktop;
    AppParts app{test::testHome() / "settings.json"};
    Settings& settings = app.settings();
};

struct SignalCase {
    const char* name;
    int number;
};
void PrintTo(const SignalCase& c, std::ostream* out) {
    *out << c.name;
}

class AppDelegateSignal : public ::testing::TestWithParam<SignalCase> {};
} // namespace

TEST_F(AppDelegateTest, LaunchRunsTheStepsPresentInTheirOrder) {
    AppDelegate delegate({"Kivro", "--no-onboarding"}, app);
    QSignalSpy steps(&delegate, &AppDelegate::stepRan);
    delegate.applicationDidFinishLaunching();
    EXPECT_EQ(ran(steps), (QStringList{"launch:signals",
                                       "launch:leftovers",
                                       "launch:memoryViews",
                                       "launch:pet",
                                       "launch:notchController",
                                       "launch:mediaController",
                                       "launch:clipboardModel",
                                       "launch:shelf",
                                       "launch:calendarModel",
                                       "launch:powerMonitor",
                                       "launch:agentHub",
                                       "launch:systemEvents",
                                       "launch:hudService",
                                       "launch:focusTimer",
                                       "launch:typingMonitor",
                                       "launch:updater",
                                       "launch:remoteFlags",
                                       "launch:hotKey1",
                                       "launch:kivroKey",
                                       "launch:dictation",
                                       "launch:reminderStore",
                                       "launch:routines",
                                       "launch:memoryModel",
                                       "launch:todoCenter",
                                       "launch:knowledgeCenter",
                                       "launch:digestCenter",
                                       "launch:semanticIndex",
                                       "launch:hotKey2",
                                       "launch:shortcutKeys",
                                       "launch:welcomeTour",
                                       "launch:done"}));
    EXPECT_EQ(delegate.hotKeys().size(), 2u);
    EXPECT_EQ(desktop.hotKeys->grabbed.at(1), HotKey::kClipboardChord);
    EXPECT_EQ(desktop.hotKeys->grabbed.at(2), HotKey::kWriteChord);
}

TEST_F(AppDelegateTest, TheNotchStatusFollowsTheCodingAgentsOnceLaunched) {
    AppDelegate delegate({"Kivro", "--no-onboarding"}, app);
    delegate.applicationDidFinishLaunching();
    AgentHub& hub = app.agentHub();
    AgentTracker tracker;
    auto apply = [&](const char* json) {
        tracker.apply(*AgentEvent::parse(AgentEvent::Source::claude, json), hub.now(), std::nullopt);
        hub.setTracker(tracker);
    };
    apply(R"({"hook_event_name":"UserPromptSubmit","session_id":"a"})");
    EXPECT_EQ(app.notchStatus().snapshot().agentsWorking, 1);
    EXPECT_FALSE(app.notchStatus().snapshot().agentsWaiting);
    apply(R"({"hook_event_name":"UserPromptSubmit","session_id":"b"})");
    apply(R"({"hook_event_name":"Notification","session_id":"c","notification_type":"agent_needs_input"})");
    EXPECT_EQ(app.notchStatus().snapshot().agentsWorking, 2);
    EXPECT_TRUE(app.notchStatus().snapshot().agentsWaiting);
    hub.setTracker(AgentTracker());
    EXPECT_EQ(app.notchStatus().snapshot().agentsWorking, 0);
    EXPECT_FALSE(app.notchStatus().snapshot().agentsWaiting);
}

TEST_F(AppDelegateTest, OnceLaunchedThePetHearsTheNotchTheUnlockAndTheFocusTimer) {
    AppDelegate delegate({"Kivro", "--no-onboarding"}, app);
    delegate.applicationDidFinishLaunching();
    std::vector<MascotSignal::Kind> heard;
    QObject guard;
    QObject::connect(&app.pet(), &PetModel::signalHandled, &guard,
                     [&](const MascotSignal& signal) { heard.push_back(signal.kind()); });
    desktop.pointer->moveTo(QPointF(960, 65)); // just below the notch
    desktop.lockEvents->lock();
    desktop.clock->advance(61);
    desktop.lockEvents->unlock();
    app.focusTimer().start();
    desktop.clock->advance(app.focusTimer().focusMinutes() * 60 + 1);
    app.focusTimer().reset();
    EXPECT_EQ(heard, (std::vector<MascotSignal::Kind>{MascotSignal::Kind::cursorNear,
                                                      MascotSignal::Kind::welcomeBack,
                                                      MascotSignal::Kind::celebrate}));
}

TEST_F(AppDelegateTest, LaunchRemovesWhatAKilledRunLeftAndKeepsWhatIsInUse) {
    namespace fs = std::filesystem;
    const fs::path settingsFolder = settings.store().file().parent_path();
    const fs::path remindersFolder = ReminderStore::defaultFile().parent_path();
    const fs::path skins = SkinLibrary::defaultFolder();
    const fs::path clipboard = ClipboardStore::directoryIn(paths::productFolder());
    const std::string image = clipids::make() + ".png", orphan = clipids::make() + ".png";
    ClipboardHistory history;
    ClipItem item;
    item.id = clipids::make();
    item.kind = ClipItem::Kind::image;
    item.text = image;
    history.record(item);
    test::writeFile(clipboard / "history.json", history.encode());
    test::writeFile(clipboard / image, "png");
    test::writeFile(clipboard / orphan, "png");
    test::writeFile(clipboard / ".history.json.tmp-k2m4p6q8", "copied text");
    test::writeFile(settingsFolder / ".settings.json.tmp-a1b2c3d4", "{}");
    test::writeFile(remindersFolder / "reminders.json", "[]");
    test::writeFile(remindersFolder / ".reminders.json.tmp-z9y8x7w6", "[]");
    test::writeFile(skins / "fern.tukskin", "{}");
    test::writeFile(skins / ".fern.tukskin.tmp-00aa11bb", "{}");

    AppDelegate({"Kivro", "--no-onboarding"}, app).applicationDidFinishLaunching();

    for (const fs::path& gone :
         {clipboard / orphan, clipboard / ".history.json.tmp-k2m4p6q8",
          settingsFolder / ".settings.json.tmp-a1b2c3d4", remindersFolder / ".reminders.json.tmp-z9y8x7w6",
          skins / ".fern.tukskin.tmp-00aa11bb"})
        EXPECT_FALSE(fs::exists(gone)) << gone;
    for (const fs::path& kept : {clipboard / image, clipboard / "history.json",
                                 remindersFolder / "reminders.json", skins / "fern.tukskin"})
        EXPECT_TRUE(fs::exists(kept)) << kept;
}

TEST_F(AppDelegateTest, ATakenChordIsLeftOutAndTheOtherHotKeyStillWorks) {
    desktop.hotKeys->taken = {HotKey::kClipboardChord};
    int writes = 0;
    app.actions().runWriteAction = [&] { ++writes; };
    AppDelegate delegate({"Kivro", "--expand"}, app);
    delegate.applicationDidFinishLaunching();
    ASSERT_EQ(delegate.hotKeys().size(), 1u);
    EXPECT_EQ(delegate.hotKeys().front(), 2u);
    desktop.hotKeys->press(2);
    QCoreApplication::processEvents();
    EXPECT_EQ(writes, 1);
}

TEST_F(AppDelegateTest, AHotKeyPressedAfterItsDelegateIsGoneRunsNothing) {
    int writes = 0;
    app.actions().runWriteAction = [&] { ++writes; };
    {
        AppDelegate delegate({"Kivro", "--expand"}, app);
        delegate.applicationDidFinishLaunching();
        desktop.hotKeys->press(2);
    }
    desktop.hotKeys->press(2);
    QCoreApplication::processEvents();
    EXPECT_EQ(writes, 0);
}

TEST_F(AppDelegateTest, WhereTheKivroKeyCannotBeHeardItsActionsGetShortcutsOfTheirOwn) {
    std::optional<AppDelegate> delegate;
    for (const bool wayland : {false, true}) {
        SCOPED_TRACE(wayland);
        desktop.hotKeys->grabbed.clear();
        desktop.hotKeys->keyForEveryAction = wayland;
        delegate.emplace(QStringList{"Kivro", "--expand"}, app);
        delegate->applicationDidFinishLaunching();
        ASSERT_EQ(delegate->hotKeys().size(), wayland ? 4u : 2u);
    }
    EXPECT_EQ(desktop.hotKeys->names, (std::map<std::uint32_t, QString>{
                                          {1, "clipboard"}, {2, "write"}, {3, "dictate"}, {4, "edit"}}));

    // The launch filled the dictation slots: these stand in for the speech engine.
    int dictations = 0, finishes = 0, edits = 0;
    bool recording = false;
    AppActions& actions = app.actions();
    actions.startDictation = [&](bool locked) {
        EXPECT_TRUE(locked);
        ++dictations;
        recording = true;
        return true;
    };
    actions.dictationIsRecording = [&] { return recording; };
    actions.finishDictation = [&] {
        ++finishes;
        recording = false;
    };
    actions.beginEditSession = [&] { ++edits; };
    // The dictation shortcut has no key to hold down: it starts hands-free and the next press ends it.
    desktop.hotKeys->press(3);
    QCoreApplication::processEvents();
    desktop.hotKeys->press(3);
    desktop.hotKeys->press(4);
    QCoreApplication::processEvents();
    EXPECT_EQ(dictations, 1);
    EXPECT_EQ(finishes, 1);
    EXPECT_EQ(edits, 1);
}

TEST_F(AppDelegateTest, KeyActionsRunByNameAndAnUnknownNameRunsNothing) {
    int writes = 0, edits = 0;
    app.actions().runWriteAction = [&] { ++writes; };
    app.actions().beginEditSession = [&] { ++edits; };
    AppDelegate delegate({"Kivro"}, app);
    EXPECT_TRUE(delegate.runShortcutAction("write"));
    EXPECT_TRUE(delegate.runShortcutAction("edit"));
    EXPECT_FALSE(delegate.runShortcutAction("Write"));
    EXPECT_FALSE(delegate.runShortcutAction(""));
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(edits, 1);
}

TEST_F(AppDelegateTest, ShutdownRunsOnceHoweverOftenItIsAsked) {
    AppDelegate delegate({"Kivro"}, app);
    QSignalSpy steps(&delegate, &AppDelegate::stepRan);
    delegate.applicationWillTerminate();
    delegate.applicationWillTerminate();
    EXPECT_EQ(ran(steps), (QStringList{"shutdown:begin", "shutdown:mediaController", "shutdown:agentHub",
                                       "shutdown:pasteQueue", "shutdown:clipboardModel",
                                       "shutdown:shelfModel", "shutdown:memoryModel", "shutdown:clipStudio",
                                       "shutdown:keepAwake", "shutdown:end"}));
}

TEST_F(AppDelegateTest, WelcomeTourOpensOnlyWhenNotOnboardedAndNoSwitchIsGiven) {
    int shown = 0;
    app.actions().showWelcomeTour = [&] { ++shown; };
    AppDelegate({"Kivro"}, app).applicationDidFinishLaunching();
    EXPECT_EQ(shown, 1);
    AppDelegate({"Kivro", "--expand"}, app).applicationDidFinishLaunching();
    AppDelegate({"Kivro", "--no-onboarding"}, app).applicationDidFinishLaunching();
    EXPECT_EQ(shown, 1);
    AppDelegate({"Kivro", "-expand"}, app).applicationDidFinishLaunching();
    EXPECT_EQ(shown, 2);
    settings.set(Keys::onboarded, true);
    AppDelegate({"Kivro"}, app).applicationDidFinishLaunching();
    EXPECT_EQ(shown, 2);
}

TEST_F(AppDelegateTest, OpensSkinFilesInOrderWhateverTheLetterCaseAndSkipsOthers) {
    QStringList installed;
    app.actions().installSkin = [&](const QString& path) { installed << path; };
    AppDelegate delegate({"Kivro"}, app);
    delegate.applicationOpen(
        {"/s/one.tukskin", "/s/notes.txt", "/s/TWO.TUKSKIN", "/s/tukskin", "/s/three.TukSkin"});
    EXPECT_EQ(installed, (QStringList{"/s/one.tukskin", "/s/TWO.TUKSKIN", "/s/three.TukSkin"}));
}

TEST_P(AppDelegateSignal, RunsTheShutdownStepsAndExitsWithZero) {
    test::FakeDesktop desktop = test::FakeDesktop::install();
    AppParts app(test::testHome() / "settings.json");
    app.media().setProgram({});
    AppDelegate delegate({"Kivro", "--no-onboarding"}, app);
    std::vector<int> exits;
    delegate.setExitHandler([&](int status) { exits.push_back(status); });
    delegate.applicationDidFinishLaunching();
    app.keepAwake().set(true);
    ASSERT_TRUE(desktop.displaySleep->held);
    QSignalSpy steps(&delegate, &AppDelegate::stepRan);

    ASSERT_EQ(::raise(GetParam().number), 0);
    ASSERT_TRUE(steps.wait(3000));
    EXPECT_EQ(steps.at(0).at(0).toString(), "shutdown:begin");
    EXPECT_EQ(steps.last().at(0).toString(), "shutdown:end");
    EXPECT_EQ(exits, std::vector<int>{0});
    EXPECT_FALSE(desktop.displaySleep->held) << "keep-awake is released on the way out";
    EXPECT_FALSE(app.keepAwake().isOn());

    // Quitting afterwards does not run them again.
    const auto ranOnce = steps.count();
    delegate.applicationWillTerminate();
    EXPECT_EQ(steps.count(), ranOnce);
}

INSTANTIATE_TEST_SUITE_P(AppDelegate, AppDelegateSignal,
                         ::testing::Values(SignalCase{"SIGTERM", SIGTERM}, SignalCase{"SIGINT", SIGINT}),
                         [](const auto& info) { return std::string(info.param.name); });
