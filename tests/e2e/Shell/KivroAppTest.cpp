#include "tests/platform/Linux/X11Driver.h"

#include "Contrast.h"
#include "RunningKivro.h"
#include "ScratchDisk.h"
#include "StoreFixtures.h"
#include "TestEnv.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>

#include <sys/stat.h>

using namespace kivro;

namespace {
using test::RunningKivro;

struct LaunchCase {
    const char* name;
    std::function<void()> prepare;
    // A line the app must print once, or empty.
    const char* says;
    // What must hold once the launch is done, if anything.
    std::function<void()> check = [] {};
};
void PrintTo(const LaunchCase& c, std::ostream* out) {
    *out << c.name;
}

class KivroLaunch : public ::testing::TestWithParam<LaunchCase> {};

// Nothing in place of a store's file may hold up the launch: it is named once and kept aside as it was.
LaunchCase notAFileCase(const char* name, std::string file, test::NotAFile kind, std::string aside,
                        const char* says) {
    return {name, [=] { test::makeNotAFile(test::testHome() / file, kind); }, says,
            [=] { EXPECT_EQ(test::typeAt(test::testHome() / aside), test::fileType(kind)) << aside; }};
}

const LaunchCase kLaunchCases[] = {
    {"plain", [] {}, ""},
    {"corruptSettings",
     [] { test::writeFile(test::testHome() / ".config/Kivro/settings.json", "{\"notchEnabled\": tru"); },
     "could not be read"},
    {"productFolderBlocked",
     [] { test::writeFile(test::testHome() / ".local/share/Kivro", "a file where the folder belongs"); },
     "nothing will be saved there"},
    notAFileCase("settingsFifo", ".config/Kivro/settings.json", test::NotAFile::fifo,
                 ".config/Kivro/settings.json.corrupt", "settings.json is a FIFO, not a regular file"),
    notAFileCase("remindersLinkToZero", ".local/share/Kivro/reminders.json", test::NotAFile::linkToZero,
                 ".local/share/Kivro/reminders.json.corrupt", "reminders.json is a character device"),
    notAFileCase("clipboardHistoryFifo", ".local/share/Kivro/Clipboard/history.json", test::NotAFile::fifo,
                 ".local/share/Kivro/Clipboard/history.json.unreadable", "history.json is a FIFO"),
    // Once enough to abort the launch: a thousand events each every second a million times, and
    // rules only a count from 2020 could settle.
    {"runawayCalendars",
     [] {
         const auto folder = test::testHome() / ".local/share/Kivro/Calendars";
         const std::string start =
             QDateTime::currentDateTimeUtc().addSecs(-3600).toString("yyyyMMdd'T'HH0000'Z'").toStdString();
         std::string ticks, costly;
         for (int i = 0; i < 1000; ++i)
             ticks += "BEGIN:VEVENT\r\nUID:t" + std::to_string(i) + "\r\nDTSTART:" + start +
                      "\r\nRRULE:FREQ=SECONDLY;COUNT=1000000\r\nEND:VEVENT\r\n";
         for (int i = 0; i < 50; ++i)
             costly += "BEGIN:VEVENT\r\nUID:c" + std::to_string(i) +
                       "\r\nDTSTART:20200101T000000Z\r\nRRULE:FREQ=SECONDLY;COUNT=1000000;BYSECOND=" +
                       std::to_string(i) + "\r\nEND:VEVENT\r\n";
         const std::string head = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Kivro tests//EN\r\n";
         test::writeFile(folder / "ticks.ics", head + ticks + "END:VCALENDAR\r\n");
         test::writeFile(folder / "costly.ics", head + costly + "END:VCALENDAR\r\n");
     },
     "calendar costly.ics skipped: its repeats are too much work"},
};
} // namespace

TEST_P(KivroLaunch, StartsAndOnSigtermShutsDownOnceWithStatusZero) {
    GetParam().prepare();
    RunningKivro kivro({"--no-onboarding"});
    ASSERT_TRUE(kivro.waitFor("launch:done")) << kivro.stderrText().toStdString();
    // The rig has no tray host: the app says so once and keeps running.
    EXPECT_EQ(kivro.stderrText().count("no system tray"), 1);
    if (*GetParam().says) {
        EXPECT_TRUE(kivro.waitFor(GetParam().says)) << kivro.stderrText().toStdString();
        EXPECT_EQ(kivro.stderrText().count(GetParam().says), 1) << kivro.stderrText().toStdString();
    }
    EXPECT_EQ(kivro.process().state(), QProcess::Running);
    GetParam().check();

    kivro.signal(SIGTERM);
    ASSERT_TRUE(kivro.process().waitForFinished(10000));
    const QString err = kivro.stderrText();
    EXPECT_EQ(kivro.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(kivro.process().exitCode(), 0) << err.toStdString();
    EXPECT_EQ(err.count("shutdown:begin"), 1) << err.toStdString();
    EXPECT_EQ(err.count("shutdown:end"), 1);
    EXPECT_LT(err.indexOf("launch:done"), err.indexOf("shutdown:begin"));
}

INSTANTIATE_TEST_SUITE_P(Kivro, KivroLaunch, ::testing::ValuesIn(kLaunchCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Kivro, ASecondLaunchForwardsItsSkinFileAndExitsZero) {
    RunningKivro first({"--no-onboarding"});
    ASSERT_TRUE(first.waitFor("launch:done")) << first.stderrText().toStdString();

    const auto dir = test::makeTempDir("skins");
    test::writeFile(dir / "Fern.TUKSKIN", "{}");
    RunningKivro second({"Fern.TUKSKIN"}, RunningKivro::environment(), QString::fromStdString(dir.string()));
    ASSERT_TRUE(second.process().waitForFinished(15000));
    EXPECT_EQ(second.process().exitCode(), 0) << second.stderrText().toStdString();
    EXPECT_FALSE(second.stderrText().contains("launch:"));

    EXPECT_TRUE(first.waitFor(QString::fromStdString((dir / "Fern.TUKSKIN").string())))
        << first.stderrText().toStdString();
    first.signal(SIGINT);
    ASSERT_TRUE(first.process().waitForFinished(10000));
    EXPECT_EQ(first.process().exitCode(), 0);
}

// A second Kivro on `data`, with a runtime folder of its own, quits at once with status 1 and names
// `first` as the one holding the folder.
static void expectRefusedBeside(RunningKivro& first, const std::filesystem::path& data) {
    QProcessEnvironment elsewhere = RunningKivro::environment();
    elsewhere.insert("XDG_RUNTIME_DIR", QString::fromStdString(test::makeTempDir("runtime").string()));
    RunningKivro second({"--no-onboarding"}, elsewhere);
    ASSERT_TRUE(second.process().waitForFinished(15000));
    const std::string said = second.stderrText().toStdString();
    EXPECT_EQ(second.process().exitCode(), 1) << said;
    EXPECT_NE(said.find("Kivro: another Kivro (process " + std::to_string(first.pid()) +
                        ") is already running with the data folder " + data.string() +
                        "; quit it first. This one quits without changing anything"),
              std::string::npos)
        << said;
    EXPECT_EQ(said.find("launch:"), std::string::npos) << said;
}

TEST(Kivro, ASecondKivroOnTheSameDataWithAnotherRuntimeFolderQuitsAndLeavesItAlone) {
    RunningKivro first({"--no-onboarding"});
    ASSERT_TRUE(first.waitFor("launch:done")) << first.stderrText().toStdString();
    const auto data = test::testHome() / ".local/share/Kivro";
    // The socket's inode: one taken over is a new one.
    const auto inode = [&data] {
        struct stat st {};
        return ::lstat((data / "agent.sock").c_str(), &st) == 0 ? st.st_ino : 0;
    };
    const ino_t socket = inode();
    ASSERT_NE(socket, 0u);

    expectRefusedBeside(first, data);

    EXPECT_EQ(inode(), socket) << "the first one keeps its socket";
    EXPECT_EQ(test::readFile(data / "kivro.lock"), std::to_string(first.pid()) + "\n");
    EXPECT_EQ(first.process().state(), QProcess::Running);
    EXPECT_TRUE(first.stop());
}

// A Kivro that started while its data folder took no writes (so it could make no lock file) still
// holds the folder once the folder takes writes: a second one is refused and names it.
TEST(Kivro, ADataFolderHeldWhileReadOnlyStaysHeldOnceWritable) {
    const auto data = test::testHome() / ".local/share/Kivro";
    test::ScratchDisk disk(data, 4 << 20);
    KIVRO_NEEDS_SCRATCH_DISK(disk);
    disk.setReadOnly(true);
    RunningKivro first({"--no-onboarding"});
    ASSERT_TRUE(first.waitFor("launch:done")) << first.stderrText().toStdString();
    disk.setReadOnly(false);

    expectRefusedBeside(first, data);
    EXPECT_EQ(first.process().state(), QProcess::Running);
    EXPECT_TRUE(first.stop());
}

namespace {
struct ArgumentCase {
    const char* name;
    QStringList arguments;
    int exitCode;
    // What standard output, or else standard error, must hold; the other stream stays empty.
    const char* out;
    const char* err;
};
void PrintTo(const ArgumentCase& c, std::ostream* out) {
    *out << c.name;
}

class KivroArguments : public ::testing::TestWithParam<ArgumentCase> {};

const ArgumentCase kArgumentCases[] = {
    {"help", {"--help"}, 0, "Usage: Kivro [options] [files...]", nullptr},
    {"helpShort", {"-h"}, 0, "--no-onboarding", nullptr},
    {"helpAfterASwitch", {"--no-onboarding", "--help"}, 0, "--verbose", nullptr},
    {"version", {"--version"}, 0, "Kivro " KIVRO_TEST_VERSION "\n", nullptr},
    {"versionShort", {"-v"}, 0, "Kivro " KIVRO_TEST_VERSION "\n", nullptr},
    {"unknownOption", {"--bogus"}, 2, nullptr, "Unknown option 'bogus'"},
    {"switchWithAValue", {"--expand=1"}, 2, nullptr, "Usage: Kivro"},
};
} // namespace

// Answered before the app needs a display: they work from a plain terminal or over ssh.
TEST_P(KivroArguments, AreAnsweredWithoutADisplay) {
    const ArgumentCase& c = GetParam();
    QProcess kivro;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(name);
    kivro.setProcessEnvironment(env);
    kivro.start(KIVRO_APP_BINARY, c.arguments);
    ASSERT_TRUE(kivro.waitForFinished(10000));
    const QString out = QString::fromUtf8(kivro.readAllStandardOutput());
    const QString err = QString::fromUtf8(kivro.readAllStandardError());
    EXPECT_EQ(kivro.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(kivro.exitCode(), c.exitCode) << err.toStdString();
    if (c.out) {
        EXPECT_TRUE(out.contains(QString::fromUtf8(c.out))) << out.toStdString();
        EXPECT_EQ(err, QString());
    } else {
        EXPECT_TRUE(err.contains(QString::fromUtf8(c.err))) << err.toStdString();
        EXPECT_TRUE(err.contains("Usage: Kivro")) << err.toStdString();
        EXPECT_EQ(out, QString());
    }
}

INSTANTIATE_TEST_SUITE_P(Kivro, KivroArguments, ::testing::ValuesIn(kArgumentCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Kivro, VerboseShowsTheStepLog) {
    RunningKivro kivro({"--no-onboarding", "--verbose"}, RunningKivro::environment(false));
    ASSERT_TRUE(kivro.waitFor("launch:done")) << kivro.stderrText().toStdString();
    kivro.signal(SIGTERM);
    ASSERT_TRUE(kivro.process().waitForFinished(10000));
    EXPECT_EQ(kivro.stderrText().count("shutdown:end"), 1);
}

namespace {
// A tray host as far as a program can tell: the owner of the screen's tray selection. It takes in
// no icon.
class TrayHost {
public:
    TrayHost() : m_connection(xcb_connect(nullptr, nullptr)) {
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        const xcb_window_t window = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, screen->root, -1, -1, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        const char* name = "_NET_SYSTEM_TRAY_S0";
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> selection(
            xcb_intern_atom_reply(m_connection,
                                  xcb_intern_atom(m_connection, 0, std::uint16_t(std::strlen(name)), name),
                                  nullptr),
            &std::free);
        xcb_set_selection_owner(m_connection, window, selection->atom, XCB_CURRENT_TIME);
        std::unique_ptr<xcb_get_selection_owner_reply_t, decltype(&std::free)> owner(
            xcb_get_selection_owner_reply(m_connection,
                                          xcb_get_selection_owner(m_connection, selection->atom), nullptr),
            &std::free);
        m_owns = owner && owner->owner == window;
    }
    ~TrayHost() { xcb_disconnect(m_connection); }
    TrayHost(const TrayHost&) = delete;
    TrayHost& operator=(const TrayHost&) = delete;

    bool owns() const { return m_owns; }

private:
    xcb_connection_t* m_connection;
    bool m_owns = false;
};

class KivroMenu : public ::testing::TestWithParam<bool> {};
} // namespace

// The notch's right click is a way to the menu on every desktop: without a tray host the only one
// (and a plain start says nothing but that), beside the icon with one.
TEST_P(KivroMenu, ARightClickOnTheNotchShowsTheMenuAndQuitEndsWithStatusZero) {
    const bool withTray = GetParam();
    test::X11Driver driver;
    ASSERT_TRUE(driver.ok());
    ASSERT_TRUE(driver.waitForWindowManager());
    std::optional<TrayHost> tray;
    if (withTray) {
        tray.emplace();
        ASSERT_TRUE(tray->owns());
    }
    driver.move(960, 800);
    RunningKivro kivro({"--no-onboarding"}, RunningKivro::environment(false));
    const QString trayLine =
        withTray ? QString()
                 : "Kivro: this desktop has no system tray; right-click the notch for Kivro's menu\n";
    if (!withTray)
        ASSERT_TRUE(kivro.waitFor(trayLine)) << kivro.stderrText().toStdString();
    const auto pid = static_cast<std::uint32_t>(kivro.process().processId());

    // The notch shows once the launch has run; until then a right click finds nothing. A loaded
    // machine may take seconds to show the menu, and a second click meanwhile would land on it. The
    // menu opens where the click was; a tooltip of the notch's message may show beside it.
    std::optional<QRect> found;
    const auto menuShown = [&] {
        for (const QRect& popup : driver.shownWindowsOf(pid, true)) {
            if (std::abs(popup.x() - 960) <= 2)
                found = popup;
        }
        return found.has_value();
    };
    for (int attempt = 0; attempt < 12 && !found; ++attempt) {
        driver.click(960, 15, 3);
        test::waitUntil(menuShown, 5000);
    }
    ASSERT_TRUE(found) << kivro.stderrText().toStdString();
    const QRect menu = *found;
    EXPECT_EQ(kivro.stderrText(), trayLine);

    // Dark as the notch it opens from, whatever the desktop's own colours.
    QTest::qWait(200);
    const std::vector<std::uint32_t> pixels = driver.screenPixels(menu);
    ASSERT_EQ(pixels.size(), static_cast<std::size_t>(menu.width() * menu.height()));
    QImage shot(menu.size(), QImage::Format_RGB32);
    std::memcpy(shot.bits(), pixels.data(), pixels.size() * sizeof(std::uint32_t));
    const QColor ground = test::dominantColour(shot);
    EXPECT_LT(test::luminance(ground), 0.03) << "the menu is drawn on " << ground.name().toStdString();

    // "Quit Kivro" is the last item.
    driver.click(menu.x() + 30, menu.bottom() - 12);
    ASSERT_TRUE(kivro.process().waitForFinished(10000));
    EXPECT_EQ(kivro.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(kivro.process().exitCode(), 0);
    EXPECT_EQ(kivro.stderrText(), trayLine);
}

INSTANTIATE_TEST_SUITE_P(Kivro, KivroMenu, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "WithATray" : "WithoutATray";
                         });
