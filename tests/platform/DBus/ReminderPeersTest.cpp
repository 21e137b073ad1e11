// The reminder's desktop peers, each a python3-dbusmock stand-in on a bus of the test's own: the
// notification daemon on a session bus and logind on a system bus.
#include "Kivro/Chat/ChatModel.h"
#include "Kivro/Chat/ReminderStore.h"
#include "Kivro/Platform/fake/FakeClock.h"
#include "Kivro/Platform/linux/FreedesktopNotifications.h"
#include "Kivro/Platform/linux/LogindSystemWake.h"
#include "Kivro/Shell/HUDModel.h"

#include "TestEnv.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace kivro;

namespace {

const char* kPython = "/usr/bin/python3";

// A dbus-daemon of the test's own, stopped with the test.
class PrivateBus final {
public:
    explicit PrivateBus(const QString& name) : m_name(name) {
        m_daemon.start("dbus-daemon", {"--session", "--nofork", "--nopidfile", "--print-address=1"});
        if (m_daemon.waitForStarted(5000) && m_daemon.waitForReadyRead(5000))
            m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    }
    ~PrivateBus() {
        QDBusConnection::disconnectFromBus(m_name);
        m_daemon.kill();
        m_daemon.waitForFinished(3000);
    }
    const QString& address() const { return m_address; }
    QDBusConnection connection() const { return QDBusConnection::connectToBus(m_address, m_name); }

private:
    QString m_name;
    QProcess m_daemon;
    QString m_address;
};

// A dbusmock template serving `busName` on `bus`, with its method calls written to a log.
class Mock final {
public:
    Mock(const PrivateBus& bus, const QString& tmpl, const QString& busName, bool systemBus) {
        m_log = QString::fromStdString((test::makeTempDir("mock") / "calls.log").string());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(systemBus ? "DBUS_SYSTEM_BUS_ADDRESS" : "DBUS_SESSION_BUS_ADDRESS", bus.address());
        m_process.setProcessEnvironment(env);
        QStringList args{"-m", "dbusmock"};
        if (systemBus)
            args << "--system";
        args << "--template" << tmpl << "-l" << m_log;
        m_process.start(kPython, args);
        QDBusConnection connection = bus.connection();
        for (int i = 0; i < 100 && !connection.interface()->isServiceRegistered(busName); ++i)
            QTest::qWait(50);
        m_ready = connection.interface()->isServiceRegistered(busName);
    }
    ~Mock() {
        m_process.terminate();
        if (!m_process.waitForFinished(3000))
            m_process.kill();
    }
    bool ready() const { return m_ready; }
    QString calls() const {
        QFile file(m_log);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private:
    QProcess m_process;
    QString m_log;
    bool m_ready = false;
};

bool haveDbusmock() {
    return QProcess::execute(kPython, {"-c", "import dbusmock"}) == 0;
}

void emitPrepareForSleep(const QDBusConnection& bus, bool sleeping) {
    QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.login1", "/org/freedesktop/login1",
                                                       "org.freedesktop.DBus.Mock", "EmitSignal");
    call << QString("org.freedesktop.login1.Manager") << QString("PrepareForSleep") << QString("b")
         << QVariant::fromValue(QVariantList{QVariant::fromValue(QDBusVariant(sleeping))});
    QDBusMessage reply = bus.call(call);
    ASSERT_NE(reply.type(), QDBusMessage::ErrorMessage) << reply.errorMessage().toStdString();
}

class ReminderPeers : public ::testing::Test {
protected:
    void SetUp() override {
        if (!haveDbusmock())
            GTEST_SKIP() << "python3-dbusmock is not installed";
        Platform::setClock(std::make_unique<FakeClock>());
    }
};

} // namespace

TEST_F(ReminderPeers, TheNotificationDaemonGetsTheReminderEscapedForMarkup) {
    PrivateBus session("kivro-test-session");
    ASSERT_FALSE(session.address().isEmpty());
    Mock daemon(session, "notification_daemon", "org.freedesktop.Notifications", false);
    ASSERT_TRUE(daemon.ready());
    FreedesktopNotifications notifications(session.connection());
    notifications.post("Reminder", "Pay <Tom> & Jo");
    for (int i = 0; i < 100 && !daemon.calls().contains("Notify"); ++i)
        QTest::qWait(50);
    EXPECT_TRUE(daemon.calls().contains(
        R"(Notify "Kivro" 0 "kivro" "Reminder" "Pay &lt;Tom&gt; &amp; Jo" [] {"desktop-entry": "kivro"} -1)"))
        << daemon.calls().toStdString();
}

TEST_F(ReminderPeers, NoNotificationDaemonIsNoFailure) {
    PrivateBus session("kivro-test-empty");
    FreedesktopNotifications notifications(session.connection());
    notifications.post("Reminder", "Nobody listens");
    QTest::qWait(200);
}

TEST_F(ReminderPeers, AReminderMissedInSleepFiresOnceOnLogindsWake) {
    PrivateBus session("kivro-test-session-2");
    PrivateBus system("kivro-test-system");
    Mock daemon(session, "notification_daemon", "org.freedesktop.Notifications", false);
    Mock logind(system, "logind", "org.freedesktop.login1", true);
    ASSERT_TRUE(daemon.ready());
    ASSERT_TRUE(logind.ready());

    const Calendar london("Europe/London");
    TimePoint wall = *london.date(2026, 9, 16, 8, 0);
    auto file = test::makeTempDir("data") / "Kivro" / "reminders.json";
    FreedesktopNotifications notifications(session.connection());
    LogindSystemWake wake(system.connection());
    HUDModel hud;
    ChatModel chat;
    ReminderStore::Environment env;
    env.file = file;
    env.now = [&wall] { return wall; };
    env.calendar = [london] { return london; };
    env.hud = &hud;
    env.chat = &chat;
    env.notifications = &notifications;
    env.wake = &wake;
    ReminderStore store(env);
    store.start();
    store.add(
        Reminder(Reminder::newID(), "Stand up", *london.date(2026, 9, 16, 9), Reminder::Repeat::daily()));

    wall = *london.date(2026, 9, 16, 10, 30); // asleep through 09:00
    emitPrepareForSleep(system.connection(), true);
    QTest::qWait(100);
    EXPECT_TRUE(chat.messages().empty());
    emitPrepareForSleep(system.connection(), false);
    for (int i = 0; i < 100 && !daemon.calls().contains("Notify"); ++i)
        QTest::qWait(50);
    EXPECT_EQ(daemon.calls().count("Notify"), 1) << daemon.calls().toStdString();
    EXPECT_TRUE(daemon.calls().contains(R"("Kivro" 0 "kivro" "Reminder" "Stand up")"));
    EXPECT_EQ(store.reminders().at(0).due, *london.date(2026, 9, 17, 9));
    EXPECT_EQ(ReminderList::decode(test::readFile(file)).reminders.at(0).due, *london.date(2026, 9, 17, 9));
}
