#include "RunningKivro.h"
#include "TestEnv.h"
#include "X11Driver.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <functional>

#include "AccessibleTree.h"

using namespace kivro;
using namespace kivro::test;

namespace {
using test::RunningKivro;

QString xdotool(const QStringList& arguments, int timeoutMs = 5000) {
    QProcess p;
    p.start("xdotool", arguments);
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// The tour's window among the program's windows (the notch panels share its class), or empty.
QString tourWindow(int waitMs) {
    QElapsedTimer timer;
    timer.start();
    do {
        for (const QString& id : xdotool({"search", "--class", "Kivro"}).split('\n', Qt::SkipEmptyParts))
            if (xdotool({"getwindowname", id}) == "Welcome to Kivro" &&
                xdotool({"search", "--onlyvisible", "--name", "^Welcome to Kivro$"}).split('\n').contains(id))
                return id;
        QTest::qWait(200);
    } while (timer.elapsed() < waitMs);
    return {};
}

QSize sizeOf(const QString& id) {
    const QString geometry = xdotool({"getwindowgeometry", id});
    const auto match = QRegularExpression(R"(Geometry: (\d+)x(\d+))").match(geometry);
    return match.hasMatch() ? QSize(match.captured(1).toInt(), match.captured(2).toInt()) : QSize();
}

bool onboarded() {
    const std::string text = test::readFile(test::testHome() / ".config/Kivro/settings.json");
    const auto json = nlohmann::json::parse(text, nullptr, false);
    return json.is_object() && json.value("onboarded", false) == true;
}

// Presses `key` in the tour window `id` until `done`, once the program itself has the window
// active; a key that a loaded program lost anyway goes again.
bool pressUntil(RunningKivro& kivro, const QString& id, const char* key, const std::function<bool()>& done) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        xdotool({"windowactivate", "--sync", id});
        if (!accessible::windowActive(kivro.pid(), "Welcome to Kivro", 10000))
            continue;
        xdotool({"key", key});
        if (done())
            return true;
    }
    return false;
}

} // namespace

TEST(WelcomeTour, AFreshUserGetsTheTourAndReturnWalksItToTheNotch) {
    RunningKivro kivro(QStringList{});
    ASSERT_TRUE(kivro.waitFor("launch:done")) << kivro.stderrText().toStdString();
    const QString id = tourWindow(15000);
    ASSERT_FALSE(id.isEmpty()) << "no tour window";
    EXPECT_EQ(sizeOf(id), QSize(520, 480));

    const auto shows = [&](const char* button) {
        return [&kivro, button] { return accessible::buttonShows(kivro.pid(), button, 10000); };
    };
    // Page 0: open the box (the focused button); once the pet is revealed, Return takes it.
    ASSERT_TRUE(pressUntil(kivro, id, "space", [&] {
        return accessible::buttonShows(kivro.pid(), "That's my computer", 20000);
    })) << accessible::tree();
    // Page 1, then page 2: Return presses "Continue", then "Let's go".
    ASSERT_TRUE(pressUntil(kivro, id, "Return", shows("Continue"))) << accessible::tree();
    ASSERT_TRUE(pressUntil(kivro, id, "Return", shows("Let's go"))) << accessible::tree();
    EXPECT_FALSE(onboarded());
    EXPECT_TRUE(pressUntil(kivro, id, "Return", [] { return waitUntil(onboarded, 5000); }));
    EXPECT_TRUE(tourWindow(500).isEmpty()) << "the tour closed";
    EXPECT_TRUE(kivro.stop());

    // Once seen, it stays away.
    RunningKivro again(QStringList{});
    ASSERT_TRUE(again.waitFor("launch:done"));
    EXPECT_TRUE(tourWindow(2000).isEmpty());
}

TEST(WelcomeTour, NoOnboardingSkipsItAndAClosedTourComesBackNextLaunch) {
    {
        RunningKivro kivro({"--no-onboarding"});
        ASSERT_TRUE(kivro.waitFor("launch:done"));
        EXPECT_TRUE(tourWindow(2500).isEmpty());
    }
    {
        RunningKivro kivro(QStringList{});
        ASSERT_TRUE(kivro.waitFor("launch:done"));
        const QString id = tourWindow(15000);
        ASSERT_FALSE(id.isEmpty());
        // The window manager's close: the tour hides, the app goes on, nothing is stored.
        xdotool({"windowactivate", "--sync", id});
        xdotool({"key", "alt+F4"});
        QElapsedTimer timer;
        timer.start();
        while (!tourWindow(0).isEmpty() && timer.elapsed() < 5000)
            QTest::qWait(100);
        EXPECT_TRUE(tourWindow(0).isEmpty());
        EXPECT_EQ(kivro.process().state(), QProcess::Running);
        EXPECT_FALSE(onboarded());
        EXPECT_TRUE(kivro.stop());
    }
    RunningKivro kivro(QStringList{});
    ASSERT_TRUE(kivro.waitFor("launch:done"));
    EXPECT_FALSE(tourWindow(15000).isEmpty());
}
