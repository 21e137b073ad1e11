#include "Kivro/Base/FieldIO.h"
#include "Kivro/Base/HotKey.h"
#include "Kivro/Base/PasteQueue.h"
#include "Kivro/Platform/Accessibility.h"
#include "Kivro/Platform/Clock.h"
#include "Kivro/Platform/FrontApp.h"
#include "Kivro/Platform/linux/X11HotKeys.h"

#include "ClipOffer.h"
#include "Gtk4Fields.h"
#include "TestEnv.h"
#include "X11Driver.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>

using namespace kivro;

namespace {

// The fixture app in front, with its fields dumped to a file on every change.
class FixtureApp {
public:
    explicit FixtureApp(QStringList arguments) {
        m_dump = QString::fromStdString((test::makeTempDir("fixture") / "fields.json").string());
        arguments << "--dump" << m_dump;
        m_process.setProgram(KIVRO_A11Y_FIXTURE);
        m_process.setArguments(arguments);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
        m_process.waitForStarted(30000);
    }
    ~FixtureApp() {
        m_process.kill();
        m_process.waitForFinished(5000);
    }

    qint64 pid() const { return m_process.processId(); }

    // Waits until its window is active and its field is on the accessibility bus.
    bool waitInFront() {
        const bool front = QTest::qWaitFor(
            [this] {
                auto app = Platform::frontApp().current();
                return app && app->pid == pid() && QFile::exists(m_dump);
            },
            60000);
        // The bridge registers the app a moment after the window maps.
        return front &&
               QTest::qWaitFor(
                   [this] { return Platform::accessibility().focusedWindow(pid(), {}).has_value(); }, 60000);
    }

    // The file whose making sets off what --hang-when or --focus-when waits for.
    static QString trigger() {
        return QString::fromStdString((test::makeTempDir("trigger") / "now").string());
    }
    static void pull(const QString& trigger) {
        QFile file(trigger);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // Sets the fixture hanging and waits until its GUI thread has stopped.
    bool hang(const QString& trigger) {
        pull(trigger);
        return QTest::qWaitFor([this] { return fields().value("hung").toBool(); }, 60000);
    }

    QJsonObject fields() const {
        QFile file(m_dump);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object();
    }
    QString field(const QString& name) const { return fields().value(name).toString(); }

private:
    QProcess m_process;
    QString m_dump;
};

// The program's one paste queue, made on first use as the app makes its own.
PasteQueue& pasteQueue() {
    static PasteQueue* queue = new PasteQueue(qApp);
    return *queue;
}

// What another program gets of the clipboard's `type`, as the user's next paste would.
QByteArray xclip(const QString& type) {
    QProcess p;
    p.start("xclip", {"-o", "-selection", "clipboard", "-t", type});
    (void)QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, 20000);
    return p.readAllStandardOutput();
}

// A GTK 4 window in front, with its field on the accessibility bus.
bool gtk4InFront(const test::Gtk4Fields& app) {
    return QTest::qWaitFor(
        [&] {
            auto front = Platform::frontApp().current();
            auto target = front && front->pid == app.pid() ? FieldIO::capture() : std::nullopt;
            return target.has_value();
        },
        60000);
}

std::optional<FieldIO::Outcome> run(const std::function<void(std::function<void(FieldIO::Outcome)>)>& start) {
    std::optional<FieldIO::Outcome> outcome;
    start([&](FieldIO::Outcome o) { outcome = o; });
    (void)QTest::qWaitFor([&] { return outcome.has_value(); }, 60000);
    return outcome;
}

} // namespace

TEST(FieldIOAtspi, ReadsTheFocusedFieldCleanedWithItsSurroundings) {
    ASSERT_TRUE(Platform::accessibility().isAvailable());
    FixtureApp fixture({"--focus", "field", "--fill", "field=Hello  "});
    ASSERT_TRUE(fixture.waitInFront());

    auto target = FieldIO::capture();
    ASSERT_TRUE(target);
    EXPECT_EQ(target->snapshot.value, "Hello");
    EXPECT_EQ(target->snapshot.selection, "");
    EXPECT_EQ(target->snapshot.windowTitle, "Fixture Window");
    EXPECT_EQ(target->snapshot.bundleID, "kivro-a11y-fixture");
    EXPECT_FALSE(target->snapshot.url);
    EXPECT_NE(target->snapshot.nearbyText.find("Nearby label one"), std::string::npos)
        << target->snapshot.nearbyText;
    EXPECT_EQ(target->snapshot.nearbyText.find("Toolbar Action"), std::string::npos)
        << target->snapshot.nearbyText;
}

TEST(FieldIOAtspi, APasswordFieldIsNeverCaptured) {
    FixtureApp fixture({"--focus", "password", "--fill", "password=hunter2"});
    ASSERT_TRUE(fixture.waitInFront());
    EXPECT_FALSE(FieldIO::capture());
}

TEST(FieldIOAtspi, ATerminalKeepsNeitherValueNorNearbyText) {
    FixtureApp fixture({"--focus", "field", "--fill", "field=ls -la", "--wm-class", "xterm"});
    ASSERT_TRUE(fixture.waitInFront());
    auto target = FieldIO::capture();
    ASSERT_TRUE(target);
    EXPECT_EQ(target->snapshot.bundleID, "com.apple.Terminal");
    EXPECT_EQ(target->snapshot.value, "");
    EXPECT_EQ(target->snapshot.nearbyText, "");
    EXPECT_EQ(target->snapshot.windowTitle, "Fixture Window");
}

TEST(FieldIOAtspi, WritesBothPlacementsThroughTheAccessibilityBus) {
    FixtureApp fixture({"--focus", "field", "--fill", "field=Hello world"});
    ASSERT_TRUE(fixture.waitInFront());
    auto target = FieldIO::capture();
    ASSERT_TRUE(target);

    EXPECT_EQ(run([&](auto done) {
                  FieldIO::insert(pasteQueue, " and more ✓", *target, FieldIO::Placement::selectionOrCaret,
                                  done);
              }),
              FieldIO::Outcome::written);
    EXPECT_TRUE(QTest::qWaitFor([&] { return fixture.field("field") == "Hello world and more ✓"; }, 20000))
        << fixture.field("field").toStdString();

    EXPECT_EQ(run([&](auto done) {
                  FieldIO::insert(pasteQueue, "Replaced — é", *target, FieldIO::Placement::wholeField, done);
              }),
              FieldIO::Outcome::written);
    EXPECT_TRUE(QTest::qWaitFor([&] { return fixture.field("field") == "Replaced — é"; }, 20000))
        << fixture.field("field").toStdString();
    EXPECT_EQ(fixture.fields().value("chord").toString(), "") << "nothing was pasted";
}

TEST(FieldIOAtspi, AReformattingFieldGetsTheTextOnce) {
    FixtureApp fixture({"--focus", "field", "--reformat"});
    ASSERT_TRUE(fixture.waitInFront());
    auto target = FieldIO::capture();
    ASSERT_TRUE(target);
    EXPECT_EQ(run([&](auto done) {
                  FieldIO::insert(pasteQueue, "shout", *target, FieldIO::Placement::wholeField, done);
              }),
              FieldIO::Outcome::written);
    // The write is told done once the field has settled: it then shows it once, in its own way.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !fixture.field("field").isEmpty(); }, 60000));
    EXPECT_EQ(fixture.field("field"), "SHOUT");
    EXPECT_EQ(fixture.fields().value("chord").toString(), "");
}

TEST(FieldIOAtspi, ABrowserIsWrittenByARealPaste) {
    FixtureApp fixture({"--focus", "field", "--fill", "field=old text", "--wm-class", "firefox"});
    ASSERT_TRUE(fixture.waitInFront());
    auto target = FieldIO::capture();
    ASSERT_TRUE(target);
    ASSERT_EQ(target->snapshot.bundleID, "org.mozilla.firefox");
    EXPECT_EQ(run([&](auto done) {
                  FieldIO::insert(pasteQueue, "Pasted text", *target, FieldIO::Placement::wholeField, done);
              }),
              FieldIO::Outcome::pasted);
    EXPECT_TRUE(QTest::qWaitFor([&] { return fixture.field("field") == "Pasted text"; }, 20000))
        << fixture.field("field").toStdString();
    EXPECT_EQ(fixture.fields().value("chord").toString(), "ctrl+v");
}

TEST(FieldIOAtspi, ATerminalIsPastedWithCtrlShiftVAndNeverGetsALineBreak) {
    FixtureApp fixture({"--focus", "field", "--fill", "field=echo ", "--wm-class", "xterm"});
    ASSERT_TRUE(fixture.waitInFront());
    auto target = FieldIO::capture();
    ASSERT_TRUE(target);
    EXPECT_EQ(run([&](auto done) {
                  FieldIO::insert(pasteQueue, "hi", *target, FieldIO::Placement::selectionOrCaret, done);
              }),
              FieldIO::Outcome::pasted);
    EXPECT_TRUE(QTest::qWaitFor([&] { return fixture.field("field") == "echo hi"; }, 20000))
        << fixture.field("field").toStdString();
    EXPECT_EQ(fixture.fields().value("chord").toString(), "ctrl+shift+v");

    EXPECT_EQ(run([&](auto done) {
                  FieldIO::insert(pasteQueue, "rm -rf x\nmore", *target, FieldIO::Placement::selectionOrCaret,
                                  done);
              }),
              FieldIO::Outcome::notPasted);
    EXPECT_EQ(fixture.field("field"), "echo hi");
}

// The owner of the user's clipboard answers late, or not at all: the clipboard is taken only once all
// of it has been read, else it is left with its owner and nothing is pasted. Either way the user
// keeps every byte, and only the owner's own formats.
TEST(FieldIOAtspi, AClipboardIsTakenOnlyWhenItsOwnerCouldBeReadWhole) {
    struct Case {
        const char* name;
        QStringList options;
        bool stopped; // the owner never answers while the paste runs
        FieldIO::Outcome outcome;
    };
    const Case cases[] = {
        {"a prompt owner", {}, false, FieldIO::Outcome::pasted},
        {"an owner that answers after 0.5 s", {"--answer-after", "500"}, false, FieldIO::Outcome::pasted},
        {"an owner that never answers", {}, true, FieldIO::Outcome::clipboardSilent},
    };
    const QByteArray custom("\x00\x01\xff user bytes", 14);
    const auto dir = test::makeTempDir("late-owner");
    test::writeFile(dir / "custom", custom.toStdString());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::Gtk4Fields app("Late owner", "label", "");
        ASSERT_TRUE(gtk4InFront(app));
        test::ClipOffer owner(c.options + QStringList{"text/plain=the user's copy",
                                                      "application/x-kivro-user=@" +
                                                          QString::fromStdString((dir / "custom").string())});
        ASSERT_TRUE(owner.ready());
        if (c.stopped)
            ASSERT_EQ(::kill(pid_t(owner.pid()), SIGSTOP), 0);
        EXPECT_EQ(run([&](auto done) { FieldIO::paste(pasteQueue, "Written", false, done); }), c.outcome);
        if (c.stopped)
            ASSERT_EQ(::kill(pid_t(owner.pid()), SIGCONT), 0);
        if (c.outcome == FieldIO::Outcome::pasted)
            EXPECT_TRUE(QTest::qWaitFor([&] { return app.field() == "Written"; }, 20000))
                << app.field().toStdString();
        else
            EXPECT_EQ(app.field(), "");
        EXPECT_EQ(xclip("UTF8_STRING"), "the user's copy");
        EXPECT_EQ(xclip("application/x-kivro-user"), custom);
        const QList<QByteArray> targets = xclip("TARGETS").split('\n');
        EXPECT_EQ(targets.count("TARGETS"), 1) << xclip("TARGETS").toStdString();
        EXPECT_EQ(targets.count("TIMESTAMP"), 1) << xclip("TARGETS").toStdString();
    }
}

TEST(FieldIOAtspi, TheUsersClipboardComesBackByteForByte) {
    const auto dir = test::makeTempDir("clip");
    FixtureApp fixture({"--focus", "field", "--offer-clipboard", QString::fromStdString(dir.string())});
    ASSERT_TRUE(fixture.waitInFront());
    auto xclip = [](const QString& type) {
        QProcess p;
        p.start("xclip", {"-o", "-selection", "clipboard", "-t", type});
        (void)QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, 5000);
        return p.readAllStandardOutput();
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return xclip("TARGETS").contains("image/png"); }, 20000));

    EXPECT_EQ(run([&](auto done) { FieldIO::paste(pasteQueue, "Dictated", false, done); }),
              FieldIO::Outcome::pasted);
    EXPECT_TRUE(QTest::qWaitFor([&] { return fixture.field("field") == "Dictated"; }, 20000));

    EXPECT_EQ(xclip("image/png").toStdString(), test::readFile(dir / "image.png"));
    EXPECT_EQ(xclip("text/html").toStdString(), test::readFile(dir / "page.html"));
    EXPECT_EQ(xclip("UTF8_STRING").toStdString(), test::readFile(dir / "text.txt"));
    EXPECT_FALSE(xclip("TARGETS").contains("x-kde-passwordManagerHint"));
}

TEST(FieldIOAtspi, AHungAppGivesNoFieldWithinOneAndAHalfSeconds) {
    const QString hangs = FixtureApp::trigger();
    FixtureApp fixture({"--focus", "field", "--fill", "field=frozen", "--hang-when", hangs});
    ASSERT_TRUE(fixture.waitInFront());
    ASSERT_TRUE(fixture.hang(hangs));
    QElapsedTimer timer;
    timer.start();
    auto target = FieldIO::capture();
    EXPECT_LT(timer.elapsed(), 1500);
    EXPECT_FALSE(target);
}

TEST(FieldIOAtspi, AHungClipboardOwnerDoesNotStallThePaste) {
    const auto dir = test::makeTempDir("clip");
    const QString hangs = FixtureApp::trigger();
    FixtureApp fixture({"--focus", "field", "--offer-clipboard", QString::fromStdString(dir.string()),
                        "--hang-when", hangs});
    ASSERT_TRUE(fixture.waitInFront());
    ASSERT_TRUE(fixture.hang(hangs));
    QElapsedTimer timer;
    timer.start();
    std::optional<FieldIO::Outcome> outcome;
    FieldIO::paste(pasteQueue, "into a hung app", false, [&](FieldIO::Outcome o) { outcome = o; });
    EXPECT_LT(timer.elapsed(), 1000) << "starting the paste read no format of the hung owner";
    // The hung app never asks for the text: the paste ends when no app has asked.
    EXPECT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }, 60000));
}

// An app busy when the paste's keys come asks for the text only then: it gets the text,
// not the user's clipboard given back meanwhile, which comes back after.
TEST(FieldIOAtspi, AnAppBusyWhenTheKeysComePastesTheTextNotTheUsersClipboard) {
    FixtureApp fixture({"--focus", "field"});
    ASSERT_TRUE(fixture.waitInFront());
    QGuiApplication::clipboard()->setText("the user's own words");
    ASSERT_EQ(::kill(pid_t(fixture.pid()), SIGSTOP), 0);
    const double start = Platform::clock().now();
    std::optional<FieldIO::Outcome> outcome;
    FieldIO::paste(pasteQueue, "into a busy app", false, [&](FieldIO::Outcome o) { outcome = o; });
    // Busy past the moment the clipboard came back when the app had not asked, on the paste's clock.
    const double pastRestore = PasteQueue::kSettle + PasteQueue::kRestoreDelay + 2 * PasteQueue::kReadPoll;
    (void)QTest::qWaitFor([&] { return outcome || Platform::clock().now() - start > pastRestore; }, 60000);
    ASSERT_EQ(::kill(pid_t(fixture.pid()), SIGCONT), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }, 60000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return fixture.field("field") == "into a busy app"; }, 60000))
        << fixture.field("field").toStdString();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "the user's own words");
}

// A field that never asks for the text: the paste is over once the app has handled the keys, and
// says that nothing was written; the user's clipboard is back.
TEST(FieldIOAtspi, APasteNoAppTakesIsReportedAsNotWritten) {
    test::Gtk4Fields app("Refuses pastes", "label", "as it was", {"--refuse-paste"});
    ASSERT_TRUE(gtk4InFront(app));
    QGuiApplication::clipboard()->setText("the user's own words");
    EXPECT_EQ(run([&](auto done) { FieldIO::paste(pasteQueue, "never taken", false, done); }),
              FieldIO::Outcome::notTaken);
    EXPECT_EQ(app.field(), "as it was");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "the user's own words");
}

// A GTK 4 app frozen past the moment an app that never asks would have had the clipboard back: once
// it thaws and handles the keys, it pastes the text, not the user's clipboard, which comes back after.
TEST(FieldIOAtspi, AGtk4AppBusyPastTheRestoreMomentPastesTheText) {
    test::Gtk4Fields app("Busy", "label", "");
    ASSERT_TRUE(gtk4InFront(app));
    QGuiApplication::clipboard()->setText("the user's own words");
    ASSERT_EQ(::kill(pid_t(app.pid()), SIGSTOP), 0);
    const double start = Platform::clock().now();
    std::optional<FieldIO::Outcome> outcome;
    FieldIO::paste(pasteQueue, "into a busy GTK app", false, [&](FieldIO::Outcome o) { outcome = o; });
    const double pastRestore = PasteQueue::kSettle + PasteQueue::kRestoreLatest + 1.0;
    (void)QTest::qWaitFor([&] { return outcome || Platform::clock().now() - start > pastRestore; }, 60000);
    ASSERT_EQ(::kill(pid_t(app.pid()), SIGCONT), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }, 60000));
    EXPECT_EQ(outcome, FieldIO::Outcome::pasted);
    EXPECT_TRUE(QTest::qWaitFor([&] { return app.field() == "into a busy GTK app"; }, 20000))
        << app.field().toStdString();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "the user's own words");
}

// The write key's grab makes GTK 4 call its window inactive for as long as the key is down, and its
// field unfocused: the field the write key reads is still the one the user was typing in.
TEST(FieldIOAtspi, TheWriteKeyFindsTheFocusedGtk4Field) {
    test::X11Driver driver;
    ASSERT_TRUE(driver.ok());
    X11HotKeys hotKeys;
    ASSERT_TRUE(hotKeys.grab(HotKey::kWriteChord, 1));
    QSignalSpy pressed(&hotKeys, &HotKeys::pressed);
    test::Gtk4Fields app("Write key", "label", "typed before the key");
    const auto appActive = [&] {
        auto active = Platform::accessibility().activeWindow();
        auto front = Platform::frontApp().current();
        return active && active->pid == app.pid() && front && front->pid == app.pid();
    };
    for (int press = 1; press <= 3; ++press) {
        SCOPED_TRACE(press);
        ASSERT_TRUE(QTest::qWaitFor(appActive, 60000));
        driver.key(test::keysym::controlL, true);
        driver.key(test::keysym::altL, true);
        driver.key(test::keysym::g, true);
        ASSERT_TRUE(QTest::qWaitFor([&] { return pressed.count() == press; }, 20000));
        // Read once the bus has heard of the grab, as a slower press would have it.
        (void)QTest::qWaitFor([&] { return !appActive(); }, 5000);
        std::optional<std::optional<FieldIO::Target>> read;
        FieldIO::captureSettled([&](std::optional<FieldIO::Target> target) { read = std::move(target); });
        driver.key(test::keysym::g, false);
        driver.key(test::keysym::altL, false);
        driver.key(test::keysym::controlL, false);
        ASSERT_TRUE(QTest::qWaitFor([&] { return read.has_value(); }, 20000));
        ASSERT_TRUE(*read) << "No text field";
        EXPECT_EQ((*read)->snapshot.value, "typed before the key");
        ASSERT_TRUE((*read)->app);
        EXPECT_EQ((*read)->app->pid, app.pid());
    }
}

TEST(FieldIOAtspi, TheWindowReadsAsASnapshotWithMappedRolesAndWidthFractions) {
    FixtureApp fixture({"--focus", "field", "--fill", "field=Draft", "--fill", "password=secret"});
    ASSERT_TRUE(fixture.waitInFront());
    AccessibilityWalkRules::Options options;
    options.withGeometry = true;
    const auto start = std::chrono::steady_clock::now();
    auto snapshot = Platform::accessibility().focusedWindow(fixture.pid(), options);
    const auto took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    RecordProperty("walkSeconds", std::to_string(took));
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->title, "Fixture Window");
    EXPECT_FALSE(snapshot->truncated) << "read in " << took << " s";

    auto find = [&](const std::string& text) -> const AXNode* {
        for (const auto& n : snapshot->nodes)
            if (n.text == text)
                return &n;
        return nullptr;
    };
    const AXNode* half = find("Half label");
    ASSERT_TRUE(half);
    EXPECT_EQ(half->role, "AXStaticText");
    ASSERT_TRUE(half->x && half->width);
    EXPECT_NEAR(*half->x, 0.5, 0.02);
    EXPECT_NEAR(*half->width, 0.5, 0.02);
    const AXNode* draft = find("Draft");
    ASSERT_TRUE(draft);
    EXPECT_EQ(draft->role, "AXTextField");
    EXPECT_FALSE(find("secret"));
    EXPECT_FALSE(find("Toolbar Action"));
    std::cout << "walk of the fixture window: " << snapshot->nodes.size() << " nodes in " << took << " s\n";
}

TEST(FieldIOAtspi, FocusEventsReachTheAccessibilityThread) {
    const QString focuses = FixtureApp::trigger();
    FixtureApp fixture({"--focus", "field", "--fill", "search=needle", "--focus-when", "search," + focuses});
    ASSERT_TRUE(fixture.waitInFront());
    QSignalSpy events(&Platform::accessibility(), &Accessibility::windowEvent);
    Platform::accessibility().watchWindowEvents(fixture.pid());
    const auto heardFocus = [&] {
        for (const auto& e : events)
            if (e.at(1).value<Accessibility::WindowEvent>() == Accessibility::WindowEvent::focus)
                return true;
        return false;
    };
    // The watch reaches the app through the bus a while after it is asked for: the focus moves
    // again until a move is heard.
    QElapsedTimer waited;
    waited.start();
    while (!heardFocus() && waited.elapsed() < 60000) {
        ASSERT_NO_FATAL_FAILURE(FixtureApp::pull(focuses));
        QTest::qWaitFor(heardFocus, 2000);
    }
    ASSERT_TRUE(heardFocus());
    EXPECT_EQ(events.first().at(0).toLongLong(), fixture.pid());
    // The focus the thread heard of is the field it reads.
    EXPECT_TRUE(QTest::qWaitFor(
        [] {
            auto target = FieldIO::capture();
            return target && target->snapshot.value == "needle";
        },
        60000));
    Platform::accessibility().watchWindowEvents(0);
}

TEST(FieldIOAtspi, TheFrontAppHasItsIdPidAndDesktopEntryName) {
    const auto apps = std::filesystem::path(qgetenv("XDG_DATA_HOME").toStdString()) / "applications";
    std::filesystem::create_directories(apps);
    test::writeFile(apps / "kivro-a11y-fixture.desktop",
                    "[Desktop Entry]\nType=Application\nName=Fixture Notes\nExec=true\n");
    FixtureApp fixture({"--focus", "field"});
    ASSERT_TRUE(fixture.waitInFront());
    auto app = Platform::frontApp().current();
    ASSERT_TRUE(app);
    EXPECT_EQ(app->pid, fixture.pid());
    EXPECT_EQ(app->appId, "kivro-a11y-fixture");
    EXPECT_EQ(app->executable, KIVRO_A11Y_FIXTURE);
    EXPECT_FALSE(app->electron);
    EXPECT_NE(app->window, 0u);
    // The test env's data home.
    EXPECT_EQ(app->name, "Fixture Notes") << "XDG_DATA_HOME=" << qgetenv("XDG_DATA_HOME").toStdString();
}
