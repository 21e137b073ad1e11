#include "DBusMock.h"
#include "RunningKivro.h"
#include "TestEnv.h"

#include <QDBusMessage>
#include <QElapsedTimer>
#include <gtest/gtest.h>

using namespace kivro;

namespace {
bool xdotool(const QStringList& args) {
    return QProcess::execute("xdotool", args) == 0;
}

// Waits until `condition` holds, with the test's event loop running.
template <typename Condition> bool eventually(Condition condition, int ms = 5000) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > ms)
            return false;
        QTest::qWait(100);
    }
    return true;
}
} // namespace

// The tools tab of the running program on the rig's 1920 × 1080 display: the notch at the top
// centre, its sixth tab the tools, the keep-awake tile first in the grid.
TEST(KeepAwakeTileTest, TheTileHoldsTheScreenSaverOnceAndASigtermGivesItBack) {
    if (!test::haveDbusmock())
        GTEST_SKIP() << "python3-dbusmock is missing";
    test::PrivateBus bus("keep-awake-bus");
    QProcessEnvironment mockEnv = QProcessEnvironment::systemEnvironment();
    const QString log = QString::fromStdString((test::makeTempDir("saver") / "calls.log").string());
    QProcess saver;
    mockEnv.insert("DBUS_SESSION_BUS_ADDRESS", bus.address());
    saver.setProcessEnvironment(mockEnv);
    saver.start(test::kPython, {"-m", "dbusmock", "--session", "-l", log, "org.freedesktop.ScreenSaver",
                                "/org/freedesktop/ScreenSaver", "org.freedesktop.ScreenSaver"});
    QDBusConnection connection = bus.connection();
    ASSERT_TRUE(eventually(
        [&] { return connection.interface()->isServiceRegistered("org.freedesktop.ScreenSaver"); }));
    for (const auto& method : {QVariantList{"org.freedesktop.ScreenSaver", "Inhibit", "ss", "u", "ret = 42"},
                               QVariantList{"org.freedesktop.ScreenSaver", "UnInhibit", "u", "", ""}}) {
        QDBusMessage add =
            QDBusMessage::createMethodCall("org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                                           "org.freedesktop.DBus.Mock", "AddMethod");
        add.setArguments(method);
        ASSERT_EQ(connection.call(add).type(), QDBusMessage::ReplyMessage);
    }
    auto calls = [&] { return QString::fromUtf8(test::readFile(log.toStdString()).c_str()); };

    QProcessEnvironment env = test::RunningKivro::environment();
    env.insert("DBUS_SESSION_BUS_ADDRESS", bus.address());
    test::RunningKivro kivro({"--no-onboarding"}, env);
    ASSERT_TRUE(kivro.waitFor("launch:done")) << kivro.stderrText().toStdString();
    QTest::qWait(1000);
    ASSERT_TRUE(xdotool({"mousemove", "960", "15"}));
    QTest::qWait(1500);
    ASSERT_TRUE(xdotool({"click", "1"}));
    QTest::qWait(1000);
    ASSERT_TRUE(xdotool({"mousemove", "867", "15", "click", "1"}));
    QTest::qWait(1000);
    ASSERT_TRUE(xdotool({"mousemove", "1045", "67", "click", "1"}));
    EXPECT_TRUE(eventually([&] { return calls().contains("Inhibit \"Kivro\" \"Kivro: keep awake\""); }))
        << calls().toStdString();

    EXPECT_TRUE(kivro.stop()) << kivro.stderrText().toStdString();
    EXPECT_EQ(calls().count("UnInhibit 42"), 1) << calls().toStdString();
    EXPECT_EQ(calls().count(" Inhibit "), 1) << calls().toStdString();
    saver.terminate();
    saver.waitForFinished(3000);
}
