#include "tests/platform/Linux/X11Driver.h"

#include "RunningKivro.h"
#include "TestEnv.h"

#include <QElapsedTimer>
#include <QProcess>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>

using namespace kivro;

namespace {
using test::RunningKivro;

struct LaunchCase {
    const char* name;
    std::function<void()> prepare;
    // A line the app must print once, or empty.
    const char* says;
};
void PrintTo(const LaunchCase& c, std::ostream* out) {
    *out << c.name;
}

class KivroLaunch : public ::testing::TestWithParam<LaunchCase> {};

const LaunchCase kLaunchCases[] = {
    {"plain", [] {}, ""},
    {"corruptSettings",
     [] { test::writeFile(test::testHome() / ".config/Kivro/settings.json", "{\"notchEnabled\": tru"); },
     "could not be read"},
    {"productFolderBlocked",
     [] { test::writeFile(test::testHome() / ".local/share/Kivro", "a file where the folder belongs"); },
     "nothing will be saved there"},
};
} // namespace

TEST_P(KivroLaunch, StartsAndOnSigtermShutsDownOnceWithStatusZero) {
    GetParam().prepare();
    RunningKivro kivro({"--no-onboarding"});
    ASSERT_TRUE(kivro.waitFor("launch:done")) << kivro.stderrText().toStdString();
    // The rig has no tray host: the app says so once and keeps running.
    EXPECT_EQ(kivro.stderrText().count("no system tray"), 1);
    if (*GetParam().says) {
        EXPECT_EQ(kivro.stderrText().count(GetParam().says), 1) << kivro.stderrText().toStdString();
    }
    EXPECT_EQ(kivro.process().state(), QProcess::Running);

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
// The top-level override-redirect windows of process `pid` that are shown (popup menus), in
// root coordinates.
bool isDock(test::X11Driver& driver, xcb_window_t window) {
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> types(
        xcb_get_property_reply(driver.connection(),
                               xcb_get_property(driver.connection(), 0, window,
                                                driver.atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 0, 32),
                               nullptr),
        &std::free);
    if (!types || types->format != 32)
        return false;
    const auto* data = static_cast<const xcb_atom_t*>(xcb_get_property_value(types.get()));
    const xcb_atom_t* end = data + xcb_get_property_value_length(types.get()) / 4;
    return std::find(data, end, driver.atom("_NET_WM_WINDOW_TYPE_DOCK")) != end;
}

QList<QRect> popupsOf(test::X11Driver& driver, std::uint32_t pid) {
    xcb_connection_t* c = driver.connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    QList<QRect> out;
    auto* tree = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
    if (!tree)
        return out;
    const xcb_window_t* children = xcb_query_tree_children(tree);
    for (int i = 0; i < xcb_query_tree_children_length(tree); ++i) {
        auto* attributes =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, children[i]), nullptr);
        const bool shown =
            attributes && attributes->override_redirect && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        std::free(attributes);
        // The notch is an unmanaged window of the program too: a dock, not a menu.
        if (!shown || driver.pidOf(children[i]) != pid || isDock(driver, children[i]))
            continue;
        if (auto* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, children[i]), nullptr)) {
            out.append(QRect(geometry->x, geometry->y, geometry->width, geometry->height));
            std::free(geometry);
        }
    }
    std::free(tree);
    return out;
}
} // namespace

// The rig has no tray host: the notch is the way to the menu, and a plain start says nothing but that.
TEST(Kivro, WithoutATrayARightClickOnTheNotchShowsTheMenuAndQuitEndsWithStatusZero) {
    test::X11Driver driver;
    ASSERT_TRUE(driver.ok());
    ASSERT_TRUE(driver.waitForWindowManager());
    driver.move(960, 800);
    RunningKivro kivro({"--no-onboarding"}, RunningKivro::environment(false));
    const QString trayLine =
        "Kivro: this desktop has no system tray; right-click the notch for Kivro's menu\n";
    ASSERT_TRUE(kivro.waitFor(trayLine)) << kivro.stderrText().toStdString();
    const auto pid = static_cast<std::uint32_t>(kivro.process().processId());

    // The notch shows once the launch has run; until then a right click finds nothing.
    QList<QRect> popups;
    for (int attempt = 0; attempt < 20 && popups.isEmpty(); ++attempt) {
        driver.click(960, 15, 3);
        test::waitUntil([&] { return !(popups = popupsOf(driver, pid)).isEmpty(); }, 500);
    }
    ASSERT_EQ(popups.size(), 1) << kivro.stderrText().toStdString();
    const QRect menu = popups.first();
    EXPECT_LE(std::abs(menu.x() - 960), 2);
    EXPECT_EQ(kivro.stderrText(), trayLine);

    // "Quit Kivro" is the last item.
    driver.click(menu.x() + 30, menu.bottom() - 12);
    ASSERT_TRUE(kivro.process().waitForFinished(10000));
    EXPECT_EQ(kivro.process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(kivro.process().exitCode(), 0);
    EXPECT_EQ(kivro.stderrText(), trayLine);
}
