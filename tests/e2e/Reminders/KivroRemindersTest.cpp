// The running app with its reminders file: a due reminder reaches the notification daemon (a
// python3-dbusmock stand-in on a session bus of the test's own) and the file outlives the app.
#include "KivroCore/Chat/Reminder.h"

#include "DBusMock.h"
#include "RunningKivro.h"
#include "TestEnv.h"

#include <QElapsedTimer>
#include <QProcess>
#include <gtest/gtest.h>

#include <csignal>

using namespace kivro;
using Seconds = std::chrono::duration<double>;

namespace {

// The built program talking to the test's own session bus.
class Kivro : public test::RunningKivro {
public:
    explicit Kivro(const QString& sessionBus)
        : test::RunningKivro({"--no-onboarding"}, busEnvironment(sessionBus)) {}

private:
    static QProcessEnvironment busEnvironment(const QString& sessionBus) {
        QProcessEnvironment env = environment();
        env.insert("DBUS_SESSION_BUS_ADDRESS", sessionBus);
        return env;
    }
};

} // namespace

TEST(KivroReminders, ADueReminderIsNotifiedAndTheFileOutlivesTheApp) {
    if (!test::haveDbusmock())
        GTEST_SKIP() << "python3-dbusmock is not installed";
    test::PrivateBus session("kivro-e2e-session");
    test::Mock daemon(session, "notification_daemon", "org.freedesktop.Notifications", false);
    ASSERT_TRUE(daemon.ready());

    const auto file = test::testHome() / ".local/share/Kivro/reminders.json";
    const Reminder due(Reminder::newID(), "Stretch <now>", dates::now() - Seconds(30));
    const Reminder later(Reminder::newID(), "Call Yuki", dates::now() + Seconds(86400),
                         Reminder::Repeat::weekdays());
    test::writeFile(file, ReminderList::encode({due, later}));

    {
        Kivro kivro(session.address());
        ASSERT_TRUE(kivro.waitFor("launch:done")) << kivro.stderrText().toStdString();
        for (int i = 0; i < 100 && !daemon.calls().contains("Notify"); ++i)
            QTest::qWait(50);
        EXPECT_TRUE(daemon.calls().contains(
            R"(Notify "Kivro" 0 "kivro" "Reminder" "Stretch &lt;now&gt;" [] {"desktop-entry": "kivro"} -1)"))
            << daemon.calls().toStdString();
        EXPECT_TRUE(kivro.stop()) << kivro.stderrText().toStdString();
    }
    ReminderList saved = ReminderList::decode(test::readFile(file));
    ASSERT_EQ(saved.reminders.size(), 2u);
    EXPECT_TRUE(saved.reminders[0].done);
    EXPECT_EQ(saved.reminders[1], later);

    {
        Kivro again(session.address());
        ASSERT_TRUE(again.waitFor("launch:done")) << again.stderrText().toStdString();
        QTest::qWait(1000);
        EXPECT_TRUE(again.stop());
    }
    EXPECT_EQ(daemon.calls().count("Notify"), 1) << "a done reminder never fires again";
    EXPECT_EQ(ReminderList::decode(test::readFile(file)).reminders, saved.reminders);
}
