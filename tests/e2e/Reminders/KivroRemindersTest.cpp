// The running app with its reminders file: a due reminder reaches the notification daemon (a
// python3-dbusmock stand-in on a session bus of the test's own) and the file outlives the app.
#include "KivroCore/Chat/Reminder.h"

#include "DBusMock.h"
#include "TestEnv.h"

#include <QElapsedTimer>
#include <QProcess>
#include <gtest/gtest.h>

#include <csignal>

using namespace kivro;
using Seconds = std::chrono::duration<double>;

namespace {

class Kivro {
public:
    explicit Kivro(const QString& sessionBus) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_LOGGING_RULES", "com.nelu.kivro.*=true");
        env.insert("DBUS_SESSION_BUS_ADDRESS", sessionBus);
        m_process.setProcessEnvironment(env);
        m_process.start(KIVRO_APP_BINARY, {"--no-onboarding"});
    }
    ~Kivro() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    bool waitFor(const QString& text, int ms = 15000) {
        QElapsedTimer timer;
        timer.start();
        while (!stderrText().contains(text) && timer.elapsed() < ms &&
               m_process.state() != QProcess::NotRunning)
            m_process.waitForReadyRead(100);
        return stderrText().contains(text);
    }
    QString stderrText() {
        m_stderr += m_process.readAllStandardError();
        return QString::fromUtf8(m_stderr);
    }
    bool stop() {
        ::kill(static_cast<pid_t>(m_process.processId()), SIGTERM);
        return m_process.waitForFinished(10000) && m_process.exitCode() == 0;
    }

private:
    QProcess m_process;
    QByteArray m_stderr;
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
