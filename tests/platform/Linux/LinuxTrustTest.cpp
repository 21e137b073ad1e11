#include "Kivro/Platform/linux/LinuxTrust.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <gtest/gtest.h>

using namespace kivro;

namespace {
// What the test session means to leave on; set again with a blocking call so the check does not
// depend on a fire-and-forget message having arrived.
bool enableAccessibility() {
    auto set = QDBusMessage::createMethodCall("org.a11y.Bus", "/org/a11y/bus",
                                              "org.freedesktop.DBus.Properties", "Set");
    set << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled")
        << QVariant::fromValue(QDBusVariant(true));
    return QDBusConnection::sessionBus().call(set, QDBus::Block, 2000).type() == QDBusMessage::ReplyMessage;
}
} // namespace

TEST(LinuxTrust, SeesTheSessionsAccessibilityBusAndXInput2) {
    ASSERT_TRUE(enableAccessibility());
    LinuxTrust trust;
    EXPECT_TRUE(trust.isAccessibilityTrusted());
    EXPECT_TRUE(trust.canMonitorInput());
}

TEST(LinuxTrust, AskingForAccessibilitySwitchesItOnOnTheBus) {
    auto set = QDBusMessage::createMethodCall("org.a11y.Bus", "/org/a11y/bus",
                                              "org.freedesktop.DBus.Properties", "Set");
    set << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled")
        << QVariant::fromValue(QDBusVariant(false));
    ASSERT_EQ(QDBusConnection::sessionBus().call(set, QDBus::Block, 2000).type(), QDBusMessage::ReplyMessage);
    LinuxTrust trust;
    EXPECT_FALSE(trust.isAccessibilityTrusted());
    EXPECT_TRUE(trust.requestAccessibility());
    EXPECT_TRUE(trust.isAccessibilityTrusted());
    ASSERT_TRUE(enableAccessibility());
}
