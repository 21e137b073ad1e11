// The reminder's desktop peers, each a python3-dbusmock stand-in on a bus of the test's own: the
// notification daemon on a session bus and logind on a system bus.
#include "Kivro/Base/HUDModel.h"
#include "Kivro/Chat/ChatModel.h"
#include "Kivro/Chat/ReminderStore.h"
#include "Kivro/Platform/fake/FakeClock.h"
#include "Kivro/Platform/linux/FreedesktopNotifications.h"
#include "Kivro/Platform/linux/LogindSystemWake.h"

#include "DBusMock.h"
#include "TestEnv.h"

#include <QDBusMessage>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace kivro;

namespace {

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
        if (!test::haveDbusmock())
            GTEST_SKIP() << "python3-dbusmock is not installed";
        Platform::setClock(std::make_unique<FakeClock>());
    }
};

} // namespace

TEST_F(ReminderPeers, TheNotificationDaemonGetsTheReminderEscapedForMarkup) {
    test::PrivateBus session("kivro-test-session");
    ASSERT_FALSE(session.address().isEmpty());
    test::Mock daemon(session, "notification_daemon", "org.freedesktop.Notifications", false);
    ASSERT_TRUE(daemon.ready());
    FreedesktopNotifications notifications(session.connection());
    notifications.post("Reminder", "Pay <Tom> & Jo");
    QTest::qWaitFor([&] { return daemon.calls().contains("Notify"); }, 60000);
    EXPECT_TRUE(daemon.calls().contains(
        R"(Notify "Kivro" 0 "kivro" "Reminder" "Pay &lt;Tom&gt; &amp; Jo" [] {"desktop-entry": "kivro"} -1)"))
        << daemon.calls().toStdString();
}

TEST_F(ReminderPeers, NoNotificationDaemonIsNoFailure) {
    test::PrivateBus session("kivro-test-empty");
    FreedesktopNotifications notifications(session.connection());
    notifications.post("Reminder", "Nobody listens");
    QTest::qWait(200);
}

TEST_F(ReminderPeers, AReminderMissedInSleepFiresOnceOnLogindsWake) {
    test::PrivateBus session("kivro-test-session-2");
    test::PrivateBus system("kivro-test-system");
    test::Mock daemon(session, "notification_daemon", "org.freedesktop.Notifications", false);
    test::Mock logind(system, "logind", "org.freedesktop.login1", true);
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
    QTest::qWaitFor([&] { return daemon.calls().contains("Notify"); }, 60000);
    EXPECT_EQ(daemon.calls().count("Notify"), 1) << daemon.calls().toStdString();
    EXPECT_TRUE(daemon.calls().contains(R"("Kivro" 0 "kivro" "Reminder" "Stand up")"));
    EXPECT_EQ(store.reminders().at(0).due, *london.date(2026, 9, 17, 9));
    EXPECT_EQ(ReminderList::decode(test::readFile(file)).reminders.at(0).due, *london.date(2026, 9, 17, 9));
}
