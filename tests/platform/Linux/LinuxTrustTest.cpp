#include "Kivro/Platform/linux/LinuxTrust.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace kivro;

namespace {
// A blocking call, so a check does not depend on a fire-and-forget message having arrived.
bool setAccessibility(bool on) {
    auto set = QDBusMessage::createMethodCall("org.a11y.Bus", "/org/a11y/bus",
                                              "org.freedesktop.DBus.Properties", "Set");
    set << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled")
        << QVariant::fromValue(QDBusVariant(on));
    return QDBusConnection::sessionBus().call(set, QDBus::Block, 2000).type() == QDBusMessage::ReplyMessage;
}

// What the test session means to leave on.
bool enableAccessibility() {
    return setAccessibility(true);
}
} // namespace

TEST(LinuxTrust, SeesTheSessionsAccessibilityBusAndXInput2) {
    ASSERT_TRUE(enableAccessibility());
    LinuxTrust trust;
    EXPECT_TRUE(trust.isAccessibilityTrusted());
    EXPECT_TRUE(trust.canMonitorInput());
}

TEST(LinuxTrust, AskingForAccessibilitySwitchesItOnOnTheBus) {
    ASSERT_TRUE(setAccessibility(false));
    LinuxTrust trust;
    EXPECT_FALSE(trust.isAccessibilityTrusted());
    EXPECT_TRUE(trust.requestAccessibility());
    EXPECT_TRUE(QTest::qWaitFor([&] { return trust.isAccessibilityTrusted(); }, 60000));
    ASSERT_TRUE(enableAccessibility());
}

// What the GUI thread reads is followed from the bus, never asked with a wait: it arrives after the
// start, goes with a switch someone else turns, and comes back when Kivro asks for it.
TEST(LinuxTrust, TheSwitchIsFollowedWithoutAsking) {
    ASSERT_TRUE(enableAccessibility());
    LinuxTrust trust;
    EXPECT_FALSE(trust.accessibilityOn()) << "nothing is known before the bus answers";
    QSignalSpy changes(&trust, &Trust::accessibilityChanged);
    ASSERT_TRUE(QTest::qWaitFor([&] { return trust.accessibilityOn(); }, 60000));

    ASSERT_TRUE(setAccessibility(false));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !trust.accessibilityOn(); }, 60000));

    EXPECT_TRUE(trust.requestAccessibility());
    ASSERT_TRUE(QTest::qWaitFor([&] { return trust.accessibilityOn(); }, 60000));
    ASSERT_EQ(changes.size(), 3);
    EXPECT_EQ(changes[1][0].toBool(), false);
    EXPECT_EQ(changes[2][0].toBool(), true);
}
