#include "Kivro/Platform/DesktopSession.h"

#include "DBusMock.h"
#include "RunningKivro.h"
#include "TestEnv.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <gtest/gtest.h>

using namespace kivro;
using test::RunningKivro;

namespace {
QVariant control(const QString& method, const QVariantList& arguments = {}) {
    QDBusMessage message =
        QDBusMessage::createMethodCall("org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
                                       "org.kivro.test.ShortcutsPortal", method);
    message.setArguments(arguments);
    return QDBusConnection::sessionBus().call(message).arguments().value(0);
}
} // namespace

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
    QProcess portal;
    portal.start(test::kPython, {KIVRO_SHORTCUTS_PORTAL});
    ASSERT_TRUE(portal.waitForReadyRead(10000)) << portal.readAllStandardError().toStdString();

    RunningKivro kivro;
    ASSERT_TRUE(kivro.waitFor("launch:done")) << kivro.stderrText().toStdString();
    QString offered;
    for (int i = 0; i < 100 && offered.count('\n') < 3; ++i) {
        QTest::qWait(100);
        offered = control("Offered").toString();
    }
    for (const char* id :
         {"\"id\": \"clipboard\"", "\"id\": \"write\"", "\"id\": \"dictate\"", "\"id\": \"edit\""})
        EXPECT_TRUE(offered.contains(id)) << id << "\n" << offered.toStdString();

    for (const char* action : {"write", "clipboard"}) {
        EXPECT_TRUE(control("Activate", {action}).toBool()) << action;
        EXPECT_TRUE(kivro.waitFor(QStringLiteral("action:") + action)) << kivro.stderrText().toStdString();
    }
    EXPECT_TRUE(kivro.stop()) << kivro.stderrText().toStdString();
    portal.terminate();
    portal.waitForFinished(3000);
}
