#include "Kivro/Platform/linux/AccessibleFrontApp.h"
#include "Kivro/Base/HUDModel.h"
#include "Kivro/Base/NotchStatus.h"
#include "Kivro/Base/SettingKeys.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Memory/MemoryModel.h"
#include "Kivro/Platform/Accessibility.h"

#include "Gtk4Fields.h"
#include "TestEnv.h"
#include "WholeWindowCapture.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using namespace kivro;

namespace {

// A fixture window whose labels are `lines`, started and later killed.
class Fixture {
public:
    explicit Fixture(const std::vector<std::string>& lines) {
        std::string text;
        for (const auto& line : lines)
            text += line + "\n";
        const auto file = test::makeTempDir("labels") / "labels.txt";
        test::writeFile(file, text);
        m_process.setProgram(KIVRO_A11Y_FIXTURE);
        m_process.setArguments({"--labels-file", QString::fromStdString(file.string()), "--focus", "field"});
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
        m_process.waitForStarted(30000);
    }
    ~Fixture() { stop(); }
    void stop() {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    qint64 pid() const { return m_process.processId(); }

private:
    QProcess m_process;
};

// The front app as the bus reports it, for the length of a test.
struct FrontFromTheBus {
    FrontFromTheBus() { Platform::setFrontApp(std::make_unique<AccessibleFrontApp>(nullptr)); }
    ~FrontFromTheBus() { Platform::setFrontApp(nullptr); }
};

bool frontIs(FrontApp& front, qint64 pid) {
    return QTest::qWaitFor(
        [&] {
            auto app = front.current();
            return app && app->pid == pid;
        },
        60000);
}

} // namespace

TEST(AccessibleFrontApp, NamesANativeWindowsAppFromTheBusAndItsDesktopEntry) {
    const auto apps = std::filesystem::path(qgetenv("XDG_DATA_HOME").toStdString()) / "applications";
    std::filesystem::create_directories(apps);
    test::writeFile(apps / "org.example.Notes.desktop", "[Desktop Entry]\nType=Application\nName=Notes\n");
    test::writeFile(apps / "scribble.desktop", "[Desktop Entry]\nType=Application\nName=Scribble Pad\n");
    QProcess child;
    child.start("sleep", {"30"});
    ASSERT_TRUE(child.waitForStarted(5000));
    const qint64 pid = child.processId();

    struct Case {
        const char* appName;
        const char* appId;
        const char* name;
    };
    const Case cases[] = {
        {"org.example.Notes", "org.example.Notes", "Notes"}, // a GTK app's id
        {"Scribble", "scribble", "Scribble Pad"},            // a Qt app's program name
        {"doodle", "doodle", "doodle"},                      // no entry: its own name
        {"", "sleep", "sleep"},                              // no name: the program
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.appName);
        const RunningApp app = AccessibleFrontApp::appOf({pid, c.appName, "GTK", "A window"}, std::nullopt);
        EXPECT_EQ(app.pid, pid);
        EXPECT_EQ(app.appId, c.appId);
        EXPECT_EQ(app.name, c.name);
        EXPECT_EQ(app.window, 0u);
        EXPECT_TRUE(app.nativeWayland);
        EXPECT_EQ(std::filesystem::path(app.executable).filename(), "sleep");
    }

    // The same process as X11's front app: an X client, with the details only X11 knows.
    const RunningApp x11{42, pid, "org.example.Notes", "Notes", "/usr/bin/sleep", false};
    EXPECT_EQ(AccessibleFrontApp::appOf({pid, "org.example.Notes", "GTK", ""}, x11), x11);
    EXPECT_TRUE(AccessibleFrontApp::appOf({pid, "org.example.Notes", "GTK", ""},
                                          RunningApp{42, pid + 1, "other", "Other", "", false})
                    .nativeWayland);
    child.kill();
    child.waitForFinished(5000);
}

// Without any help from EWMH, the window in front as the bus reports it is followed from app to
// app and captured into memory, where a search finds its text.
TEST(AccessibleFrontApp, TheWindowInFrontOnTheBusIsFollowedAndCaptured) {
    ASSERT_TRUE(Platform::accessibility().isAvailable());
    FrontFromTheBus fromTheBus;
    FrontApp& front = Platform::frontApp();

    const std::vector<std::string> lines = {"The harbour ferry leaves at seven from the north pier.",
                                            "Bring the blue umbrella for the lighthouse walk."};
    Fixture first(lines);
    ASSERT_TRUE(frontIs(front, first.pid()));
    const auto app = front.current();
    ASSERT_TRUE(app);
    EXPECT_FALSE(app->appId.empty());
    EXPECT_FALSE(app->name.empty());
    ASSERT_TRUE(test::waitForWindowText(first.pid(), lines.back()));

    Settings settings(test::testHome() / "settings.json");
    settings.set(Keys::memoryEnabled, true);
    HUDModel hud;
    NotchStatus status;
    {
        MemoryModel model(settings, hud, status);
        test::readWindowsWhole(model);
        QSignalSpy stored(&model, &MemoryModel::stored);
        model.apply();
        ASSERT_TRUE(stored.wait(60000)) << "the window in front is captured";
        for (const auto& line : lines)
            EXPECT_FALSE(model.store()->recall().search(line, 5).empty()) << line;
        model.shutdown();
    }

    QSignalSpy activated(&front, &FrontApp::activated);
    {
        Fixture second({"Another window."});
        const qint64 gone = second.pid();
        ASSERT_TRUE(frontIs(front, gone));
        // Told on the GUI thread's next turn, which may come after the answer has changed.
        EXPECT_TRUE(QTest::qWaitFor([&] { return activated.count() >= 1; }, 60000));
        second.stop();
        // The window that went never stays in front.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                auto now = front.current();
                return !now || now->pid != gone;
            },
            60000));
    }
}

// A busy app tells the bus its window came to the front, then answers nothing for longer than the
// few seconds a window never heard of is looked for: what it told is asked again until it answers.
TEST(AccessibleFrontApp, AWindowWhoseAppAnswersLateOnceInFrontIsFollowed) {
    ASSERT_TRUE(Platform::accessibility().isAvailable());
    FrontFromTheBus fromTheBus;
    FrontApp& front = Platform::frontApp();

    test::Gtk4Fields late("Late answers", "Answers late.", {}, {"--stall-on-front", "15000"});
    EXPECT_TRUE(frontIs(front, late.pid()));
}

// GTK 4 tells its window in front in lower case, which a listener of the event by its name never
// hears, and by the window's state: each of two windows is followed as it comes to the front.
TEST(AccessibleFrontApp, GtkFourWindowsAreFollowedAsTheyComeToTheFront) {
    ASSERT_TRUE(Platform::accessibility().isAvailable());
    FrontFromTheBus fromTheBus;
    FrontApp& front = Platform::frontApp();

    test::Gtk4Fields harbour("Harbour notes", "The harbour ferry leaves at seven.", "Dear Odile,");
    ASSERT_TRUE(frontIs(front, harbour.pid()));
    test::Gtk4Fields lighthouse("Lighthouse notes", "Bring the blue umbrella.");
    ASSERT_TRUE(frontIs(front, lighthouse.pid()));
    ASSERT_EQ(QProcess::execute("xdotool", {"search", "--sync", "--onlyvisible", "--name", "^Harbour notes$",
                                            "windowactivate", "--sync"}),
              0);
    ASSERT_TRUE(frontIs(front, harbour.pid()));
    // A read stops at its time budget, which a busy app's answers may use up: read again until whole.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const auto window = Platform::accessibility().focusedWindow(harbour.pid(), {});
            return window && std::ranges::any_of(window->nodes, [](const auto& n) {
                       return n.text == "The harbour ferry leaves at seven.";
                   });
        },
        60000));
}
