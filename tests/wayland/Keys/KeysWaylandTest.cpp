#include "Kivro/Platform/DesktopSession.h"

#include "RunningKivro.h"
#include "ShortcutsPortal.h"
#include "TestEnv.h"

#include <gtest/gtest.h>

using namespace kivro;
using test::RunningKivro;

// No app may take keys for the whole of a Wayland session: without the desktop's shortcut service
// the key actions are still there as commands for the desktop's own shortcuts.
TEST(KeysInWayland, WithoutTheShortcutServiceTheActionsRunAsCommands) {
    ASSERT_EQ(DesktopSession::current(), SessionKind::wayland);
    RunningKivro kivro;
    ASSERT_TRUE(kivro.waitFor("launch:done")) << kivro.stderrText().toStdString();
    EXPECT_TRUE(kivro.stderrText().contains("no shortcut portal in this Wayland session"))
        << kivro.stderrText().toStdString();

    RunningKivro command({"--action", "clipboard"});
    ASSERT_TRUE(command.process().waitForFinished(15000));
    EXPECT_EQ(command.process().exitCode(), 0) << command.stderrText().toStdString();
    EXPECT_TRUE(kivro.waitFor("action:clipboard")) << kivro.stderrText().toStdString();
    EXPECT_TRUE(kivro.stop()) << kivro.stderrText().toStdString();
}

// With the service (here its stand-in) Kivro offers every key action, and a shortcut the user
// confirmed runs its action from any app.
TEST(KeysInWayland, TheDesktopsShortcutsRunTheActions) {
    ASSERT_EQ(DesktopSession::current(), SessionKind::wayland);
    test::ShortcutsPortal portal;
    ASSERT_TRUE(portal.ready()) << portal.errors().toStdString();

    RunningKivro kivro;
    ASSERT_TRUE(kivro.waitFor("launch:done")) << kivro.stderrText().toStdString();
    const QString offered = portal.waitForOffered(4);
    for (const char* id :
         {"\"id\": \"clipboard\"", "\"id\": \"write\"", "\"id\": \"dictate\"", "\"id\": \"edit\""})
        EXPECT_TRUE(offered.contains(id)) << id << "\n" << offered.toStdString();

    for (const char* action : {"write", "clipboard"}) {
        EXPECT_TRUE(portal.control("Activate", {action}).toBool()) << action;
        EXPECT_TRUE(kivro.waitFor(QStringLiteral("action:") + action)) << kivro.stderrText().toStdString();
    }
    EXPECT_TRUE(kivro.stop()) << kivro.stderrText().toStdString();
}
