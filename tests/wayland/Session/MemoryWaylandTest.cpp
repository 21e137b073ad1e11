// The running app in a Wayland session captures a native Wayland window in front, which X11 never
// sees, and an AI app finds its text through kivro-mcp.
#include "Kivro/Platform/DesktopSession.h"

#include "NativeWaylandApp.h"
#include "RunningKivro.h"
#include "SearchMemory.h"
#include "TestEnv.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

using namespace kivro;

TEST(MemoryInWayland, ANativeWaylandWindowInFrontIsCapturedAndFoundByKivroMcp) {
    ASSERT_EQ(DesktopSession::current(), SessionKind::wayland);
    const auto home = test::testHome();
    test::writeFile(home / ".config/Kivro/settings.json", R"({"memoryEnabled": true})");
    test::RunningKivro kivro;
    ASSERT_TRUE(kivro.waitFor("launch:done")) << kivro.stderrText().toStdString();

    test::writeFile(home / "labels.txt", "The lighthouse keeper rows out at dawn with the mail sack.\n");
    QProcess notes;
    notes.setProcessEnvironment(test::nativeWaylandEnvironment());
    notes.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    notes.start(KIVRO_A11Y_FIXTURE, {"--labels-file", QString::fromStdString((home / "labels.txt").string()),
                                     "--title", "Harbour notes", "--focus", "field"});
    ASSERT_TRUE(notes.waitForStarted());

    // The first capture may come before the labels are on the bus; the backstop reads it again.
    std::string found;
    for (QDeadlineTimer deadline(std::chrono::seconds(75)); !deadline.hasExpired(); QTest::qWait(500)) {
        found = test::searchMemory("lighthouse keeper");
        if (found.find("mail sack") != std::string::npos)
            break;
    }
    notes.terminate();
    notes.waitForFinished(5000);
    EXPECT_NE(found.find("mail sack"), std::string::npos) << found << "\n"
                                                          << kivro.stderrText().toStdString();
    EXPECT_TRUE(kivro.stop()) << kivro.stderrText().toStdString();
}
