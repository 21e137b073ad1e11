#include "Kivro/Platform/linux/SessionIdleMonitor.h"

#include "DBusMock.h"

#include <gtest/gtest.h>

#include <memory>

using namespace kivro;

namespace {
// A stand-in for one desktop service with one method of no arguments; `code` is dbusmock's body.
class IdleService {
public:
    IdleService(const test::PrivateBus& bus, const QString& name, const QString& path, const QString& method,
                const QString& returns, const QString& code)
        : m_mock(bus, test::Mock::BareObject{name, path, name}) {
        QDBusMessage add =
            QDBusMessage::createMethodCall(name, path, "org.freedesktop.DBus.Mock", "AddMethod");
        add << name << method << QString() << returns << code;
        m_ready = m_mock.ready() && bus.connection().call(add).type() == QDBusMessage::ReplyMessage;
    }
    bool ready() const { return m_ready; }

private:
    test::Mock m_mock;
    bool m_ready = false;
};

struct IdleCase {
    const char* name;
    const char* mutter;      // GetIdletime's body, or nothing when the service is absent
    const char* screenSaver; // GetSessionIdleTime's body, or nothing
    double seconds;
};
void PrintTo(const IdleCase& c, std::ostream* out) {
    *out << c.name;
}

const char* kNotSupported = "raise dbus.exceptions.DBusException('not on this platform', "
                            "name='org.freedesktop.DBus.Error.NotSupported')";

const IdleCase kCases[] = {
    {"gnome", "ret = dbus.UInt64(123456)", nullptr, 123.456},
    {"gnomeBeforeTheScreenSaver", "ret = dbus.UInt64(2000)", "ret = dbus.UInt32(9000)", 2.0},
    {"screenSaverOnly", nullptr, "ret = dbus.UInt32(7000)", 7.0},
    {"screenSaverNotSupported", nullptr, kNotSupported, 0.0},
    {"neither", nullptr, nullptr, 0.0},
};

class SessionIdle : public ::testing::TestWithParam<IdleCase> {};
} // namespace

TEST_P(SessionIdle, ReadsTheDesktopsIdleTimeElseNotIdle) {
    if (!test::haveDbusmock())
        GTEST_SKIP() << "python3-dbusmock is not installed";
    const IdleCase& c = GetParam();
    test::PrivateBus bus("session-idle");
    ASSERT_FALSE(bus.address().isEmpty());
    std::unique_ptr<IdleService> mutter, saver;
    if (c.mutter) {
        mutter =
            std::make_unique<IdleService>(bus, "org.gnome.Mutter.IdleMonitor",
                                          "/org/gnome/Mutter/IdleMonitor/Core", "GetIdletime", "t", c.mutter);
        ASSERT_TRUE(mutter->ready());
    }
    if (c.screenSaver) {
        saver =
            std::make_unique<IdleService>(bus, "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                                          "GetSessionIdleTime", "u", c.screenSaver);
        ASSERT_TRUE(saver->ready());
    }
    SessionIdleMonitor monitor(bus.connection());
    // The first ask sends the question; the answer comes with a later one.
    std::optional<double> seconds;
    const bool answered = QTest::qWaitFor(
        [&] {
            seconds = monitor.secondsSinceLastInput();
            return seconds && *seconds == c.seconds;
        },
        20000);
    ASSERT_TRUE(seconds.has_value());
    EXPECT_TRUE(answered);
    EXPECT_DOUBLE_EQ(*seconds, c.seconds);
}

INSTANTIATE_TEST_SUITE_P(Desktops, SessionIdle, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });
