#include "Kivro/Platform/DesktopSession.h"

#include <QByteArray>
#include <QtGlobal>
#include <gtest/gtest.h>

#include <optional>

using namespace kivro;

namespace {
// Sets a variable (or removes it for nothing) and puts the old value back afterwards.
class EnvValue {
public:
    EnvValue(const char* name, const char* value) : m_name(name) {
        if (qEnvironmentVariableIsSet(name))
            m_old = qgetenv(name);
        if (value)
            qputenv(name, value);
        else
            qunsetenv(name);
    }
    ~EnvValue() {
        if (m_old)
            qputenv(m_name, *m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    std::optional<QByteArray> m_old;
};

struct SessionCase {
    const char* name;
    const char* sessionType;
    const char* waylandDisplay;
    const char* platformAsked;
    bool wayland;
    const char* platformAfter;
};
void PrintTo(const SessionCase& c, std::ostream* out) {
    *out << c.name;
}

const SessionCase kCases[] = {
    {"gnomeWayland", "wayland", "wayland-0", nullptr, true, "xcb"},
    {"desktopAsksWaylandFirst", "wayland", "wayland-0", "wayland;xcb", true, "xcb"},
    {"testsOffscreenKept", "wayland", "wayland-0", "offscreen", true, "offscreen"},
    {"startedByHandOnWayland", "tty", "wayland-1", nullptr, true, "xcb"},
    {"x11SessionLeftAlone", "x11", nullptr, nullptr, false, nullptr},
    {"x11SessionNamedFirst", "x11", "wayland-0", "wayland", false, "wayland"},
    {"noSessionNoWayland", nullptr, nullptr, nullptr, false, nullptr},
};

class DesktopSessionTest : public ::testing::TestWithParam<SessionCase> {};
} // namespace

TEST_P(DesktopSessionTest, AWaylandSessionStartsTheAppOnXcb) {
    const SessionCase& c = GetParam();
    EnvValue type("XDG_SESSION_TYPE", c.sessionType);
    EnvValue display("WAYLAND_DISPLAY", c.waylandDisplay);
    EnvValue platform("QT_QPA_PLATFORM", c.platformAsked);
    EXPECT_EQ(DesktopSession::isWayland(), c.wayland);
    DesktopSession::preferX11Platform();
    if (c.platformAfter)
        EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), QByteArray(c.platformAfter));
    else
        EXPECT_FALSE(qEnvironmentVariableIsSet("QT_QPA_PLATFORM"));
}

INSTANTIATE_TEST_SUITE_P(Sessions, DesktopSessionTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });
