// The Settings window of the real program, driven on the rig's display like a user would.
#include "Kivro/Platform/FrontApp.h"

#include "RunningKivro.h"
#include "TestEnv.h"
#include "X11Driver.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

#include "AccessibleTree.h"

using namespace kivro;
using namespace kivro::test;

namespace {

namespace key {
constexpr std::uint32_t up = 0xff52, enter = 0xff0d, f4 = 0xffc1;
} // namespace key

QString xdotool(const QStringList& arguments) {
    QProcess p;
    p.start("xdotool", arguments);
    p.waitForFinished(5000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Another program's window with its text field focused.
class OtherApp {
public:
    OtherApp() {
        m_process.start(KIVRO_A11Y_FIXTURE, {"--focus", "field", "--title", "Other app"});
        m_process.waitForStarted(5000);
    }
    ~OtherApp() {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    bool inFront() {
        const auto app = Platform::frontApp().current();
        return app && app->pid == m_process.processId();
    }
    // A click in the middle of its window, as a user brings it back.
    void click(X11Driver& driver) {
        // Its own window by its title: a program can hold more than one window (a leader, a
        // closing popup) that the search lists first.
        QRegularExpressionMatch geometry;
        ASSERT_TRUE(waitUntil(
            [&] {
                const QString id =
                    xdotool({"search", "--onlyvisible", "--name", "^Other app$"}).section('\n', 0, 0);
                geometry = QRegularExpression(R"(X=(\d+)\nY=(\d+)\nWIDTH=(\d+)\nHEIGHT=(\d+))")
                               .match(xdotool({"getwindowgeometry", "--shell", id}));
                return !id.isEmpty() && geometry.hasMatch();
            },
            5000))
            << "the other app's window is not shown";
        driver.click(geometry.captured(1).toInt() + geometry.captured(3).toInt() / 2,
                     geometry.captured(2).toInt() + geometry.captured(4).toInt() / 2);
    }

private:
    QProcess m_process;
};

QString activeTitle() {
    return xdotool({"getactivewindow", "getwindowname"});
}

// "Settings…" from the notch's menu (the rig has no tray): the item above "Quit Kivro".
void openSettings(X11Driver& driver) {
    for (int attempt = 0; attempt < 20 && activeTitle() != "Kivro Settings"; ++attempt) {
        driver.click(960, 15, 3);
        QTest::qWait(400);
        driver.tap(key::up);
        driver.tap(key::up);
        driver.tap(key::enter);
        waitUntil([] { return activeTitle() == "Kivro Settings"; }, 1500);
    }
}

// Types a letter every few tenths of a second until the pet takes on its typing mood (a reaction
// already running, such as a celebration, is never cut short by typing); false after `ms`.
bool typeUntilThePetTypesAlong(X11Driver& driver, RunningKivro& kivro, int ms) {
    const qsizetype mark = kivro.stderrText().size();
    return waitUntil(
        [&] {
            driver.tap(keysym::a);
            QTest::qWait(300);
            return kivro.stderrText().mid(mark).contains("com.nelu.kivro.pet: mood typing");
        },
        ms);
}

} // namespace

TEST(SettingsWindowRig, TypingInAnotherAppStillReachesThePetAfterSettingsIsClosed) {
    X11Driver driver;
    ASSERT_TRUE(driver.ok());
    ASSERT_TRUE(driver.waitForWindowManager());
    writeFile(testHome() / ".config/Kivro/settings.json", R"({"reactToTyping": true})");
    OtherApp other;
    ASSERT_TRUE(waitUntil([&] { return other.inFront(); }, 10000));
    RunningKivro kivro;
    ASSERT_TRUE(kivro.waitFor("launch:done")) << kivro.stderrText().toStdString();
    ASSERT_TRUE(waitUntil([&] { return other.inFront(); }, 5000)) << "the notch took the focus";

    ASSERT_TRUE(typeUntilThePetTypesAlong(driver, kivro, 10000)) << "the pet types along at all";

    openSettings(driver);
    ASSERT_EQ(activeTitle(), "Kivro Settings");
    ASSERT_TRUE(accessible::windowActive(kivro.pid(), "Kivro Settings")) << accessible::tree();
    QTest::qWait(1500); // the typing mood of the keys before has passed
    // What is typed into Kivro's own window is not the user's typing elsewhere.
    EXPECT_FALSE(typeUntilThePetTypesAlong(driver, kivro, 1500));
    // The window manager's close, as the title bar's button.
    driver.chord({keysym::altL}, key::f4);
    ASSERT_TRUE(waitUntil(
        [] {
            return xdotool({"search", "--onlyvisible", "--name", "^Kivro Settings$"}).isEmpty();
        },
        5000));
    other.click(driver);
    ASSERT_TRUE(waitUntil([&] { return other.inFront(); }, 15000));
    QTest::qWait(1500); // the typing mood of the keys before has passed

    EXPECT_TRUE(typeUntilThePetTypesAlong(driver, kivro, 10000))
        << "keys typed in another app after Settings closed no longer reach the pet";
    EXPECT_TRUE(kivro.stop());
}
