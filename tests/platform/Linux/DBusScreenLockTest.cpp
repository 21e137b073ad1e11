#include "Kivro/Platform/linux/DBusScreenLock.h"

#include "DBusMock.h"
#include "TestEnv.h"

#include <QDBusConnection>
#include <QDBusMessage>

#include <gtest/gtest.h>

using namespace kivro;

namespace {

const QString kSaver = QStringLiteral("org.freedesktop.ScreenSaver");

// A screen saver that takes `answerSeconds` to answer GetActive, as one busy starting up does.
class SlowScreenSaver {
public:
    SlowScreenSaver(const test::PrivateBus& bus, int answerSeconds)
        : m_bus(bus), m_mock(bus, {kSaver, "/org/freedesktop/ScreenSaver", kSaver}) {
        QDBusMessage add = mockCall("AddMethod");
        add << kSaver << QString("GetActive") << QString("") << QString("b")
            << QString("import time; time.sleep(%1); ret = False").arg(answerSeconds);
        m_ready = m_mock.ready() && bus.connection().call(add).type() == QDBusMessage::ReplyMessage;
    }
    bool ready() const { return m_ready; }
    bool setActive(bool active) {
        QDBusMessage message = mockCall("EmitSignal");
        message << kSaver << QString("ActiveChanged") << QString("b") << QVariantList{active};
        return m_bus.connection().call(message, QDBus::Block, 60000).type() == QDBusMessage::ReplyMessage;
    }
    QString calls() const { return m_mock.calls(); }

private:
    static QDBusMessage mockCall(const QString& method) {
        return QDBusMessage::createMethodCall(kSaver, "/org/freedesktop/ScreenSaver",
                                              "org.freedesktop.DBus.Mock", method);
    }
    const test::PrivateBus& m_bus;
    test::Mock m_mock;
    bool m_ready = false;
};

} // namespace

// The GUI thread asks every minute: a screen saver slow to answer must not hold it, and its locks
// and unlocks are still heard; a saver the bus could start but nobody runs is never started.
TEST(DBusScreenLock, FollowsASlowScreenSaverFromItsSignalsAndStartsNone) {
    if (!test::haveDbusmock())
        GTEST_SKIP() << "python3-dbusmock is not installed";
    test::ActivatableStandIns standIns;
    standIns.add("org.gnome.ScreenSaver");
    test::PrivateBus bus("screen-lock-bus", {}, standIns.folder());
    ASSERT_FALSE(bus.address().isEmpty());
    SlowScreenSaver saver(bus, 5);
    ASSERT_TRUE(saver.ready());

    DBusScreenLock lock(bus.connection(), QDBusConnection(QStringLiteral("no-system-bus")));
    EXPECT_FALSE(lock.isLocked());
    // The saver is still busy with the question while the asks go on coming back.
    ASSERT_TRUE(QTest::qWaitFor([&] { return saver.calls().contains("GetActive"); }, 20000));
    EXPECT_FALSE(lock.isLocked());

    ASSERT_TRUE(saver.setActive(true));
    EXPECT_TRUE(QTest::qWaitFor([&] { return lock.isLocked(); }, 60000));
    ASSERT_TRUE(saver.setActive(false));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !lock.isLocked(); }, 60000));

    EXPECT_EQ(standIns.started(), QStringList());
}

// Without a screen saver, logind's LockedHint of this session tells.
TEST(DBusScreenLock, FollowsLogindsLockedHintWithoutAScreenSaver) {
    if (!test::haveDbusmock())
        GTEST_SKIP() << "python3-dbusmock is not installed";
    test::PrivateBus session("lock-hint-session");
    test::PrivateBus system("lock-hint-system");
    test::Mock logind(system, "logind", "org.freedesktop.login1", true);
    ASSERT_TRUE(logind.ready());
    auto call = [&](const QString& path, const QString& interface, const QString& method,
                    const QVariantList& arguments) {
        QDBusMessage message =
            QDBusMessage::createMethodCall("org.freedesktop.login1", path, interface, method);
        message.setArguments(arguments);
        return system.connection().call(message).type() == QDBusMessage::ReplyMessage;
    };
    ASSERT_TRUE(call("/org/freedesktop/login1", "org.freedesktop.DBus.Mock", "AddSession",
                     {"c7", "seat0", quint32(1000), "user", true}));
    const QString path = "/org/freedesktop/login1/session/c7";
    qputenv("XDG_SESSION_ID", "c7");
    DBusScreenLock lock(session.connection(), system.connection());
    EXPECT_FALSE(lock.isLocked());

    ASSERT_TRUE(call(path, "org.freedesktop.login1.Session", "SetLockedHint", {true}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return lock.isLocked(); }, 20000));
    ASSERT_TRUE(call(path, "org.freedesktop.login1.Session", "SetLockedHint", {false}));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !lock.isLocked(); }, 20000));
    qunsetenv("XDG_SESSION_ID");
}
