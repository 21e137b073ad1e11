#include "DBusMock.h"
#include "RunningKivro.h"
#include "TestEnv.h"

#include <QDBusMessage>
#include <QProcess>
#include <gtest/gtest.h>

using namespace kivro;
using test::RunningKivro;

namespace {
const QString kPortal = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kControl = QStringLiteral("org.kivro.test.ShortcutsPortal");

QVariant control(const QDBusConnection& bus, const QString& method, const QVariantList& arguments = {}) {
    QDBusMessage message = QDBusMessage::createMethodCall(kPortal, kPath, kControl, method);
    message.setArguments(arguments);
    return bus.call(message).arguments().value(0);
}
} // namespace

TEST(KeyActionLaunch, ALaunchWithAnActionRunsItInTheRunningKivroAndEnds) {
    RunningKivro first({"--no-onboarding"});
    ASSERT_TRUE(first.waitFor("launch:done")) << first.stderrText().toStdString();

    RunningKivro second({"--action", "clipboard"});
    ASSERT_TRUE(second.process().waitForFinished(15000));
    EXPECT_EQ(second.process().exitCode(), 0) << second.stderrText().toStdString();
    EXPECT_TRUE(first.waitFor("action:clipboard")) << first.stderrText().toStdString();
    EXPECT_FALSE(second.stderrText().contains("launch:")) << second.stderrText().toStdString();
}

// A Wayland session with the desktop's shortcut service: Kivro offers its key actions there and a
// shortcut the user presses in any app runs its action.
TEST(KeyActionLaunch, InAWaylandSessionTheDesktopsShortcutsRunTheActions) {
    test::PrivateBus bus("key-actions-portal");
    QProcess portal;
    QProcessEnvironment portalEnv = QProcessEnvironment::systemEnvironment();
    portalEnv.insert("DBUS_SESSION_BUS_ADDRESS", bus.address());
    portal.setProcessEnvironment(portalEnv);
    portal.start(test::kPython, {KIVRO_SHORTCUTS_PORTAL});
    ASSERT_TRUE(portal.waitForReadyRead(10000)) << portal.readAllStandardError().toStdString();

    QProcessEnvironment env = RunningKivro::environment();
    env.insert("DBUS_SESSION_BUS_ADDRESS", bus.address());
    env.insert("XDG_SESSION_TYPE", "wayland");
    RunningKivro kivro({"--no-onboarding"}, env);
    ASSERT_TRUE(kivro.waitFor("launch:done")) << kivro.stderrText().toStdString();

    const QDBusConnection connection = bus.connection();
    QString offered;
    for (int i = 0; i < 100 && offered.count('\n') < 3; ++i) {
        QTest::qWait(100);
        offered = control(connection, "Offered").toString();
    }
    for (const char* id :
         {"\"id\": \"clipboard\"", "\"id\": \"write\"", "\"id\": \"dictate\"", "\"id\": \"edit\""})
        EXPECT_TRUE(offered.contains(id)) << id << "\n" << offered.toStdString();

    EXPECT_TRUE(control(connection, "Activate", {"clipboard"}).toBool());
    EXPECT_TRUE(kivro.waitFor("action:clipboard")) << kivro.stderrText().toStdString();
    EXPECT_TRUE(kivro.stop());
    portal.terminate();
    portal.waitForFinished(3000);
}
