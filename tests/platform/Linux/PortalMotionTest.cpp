#include "DBusMock.h"
#include "X11Driver.h"

#include "Kivro/Platform/linux/PortalMotion.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QProcess>
#include <gtest/gtest.h>

using namespace kivro;
using namespace kivro::test;

namespace {
const QString kPortal = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kSettings = QStringLiteral("org.freedesktop.portal.Settings");

// A private session bus with a python3-dbusmock stand-in for the desktop portal's settings.
class PortalMotionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Without the machine's services: "no portal" must not start the real one.
        privateBus = std::make_unique<PrivateBus>(name);
        address = privateBus->address();
        ASSERT_FALSE(address.isEmpty());
        bus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, name));
        ASSERT_TRUE(bus->isConnected());
    }
    void TearDown() override {
        bus.reset();
        QDBusConnection::disconnectFromBus(name);
        mock.kill();
        mock.waitForFinished();
        privateBus.reset();
    }
    // Starts the portal stand-in; its Read answers "enable-animations" with `animations`.
    void startPortal(bool animations) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
        mock.setProcessEnvironment(env);
        mock.start(QStringLiteral("/usr/bin/python3"),
                   {"-m", "dbusmock", "--session", kPortal, kPath, kSettings});
        ASSERT_TRUE(
            waitUntil([this] { return bus->interface()->isServiceRegistered(kPortal).value(); }, 60000));
        const QString value = animations ? QStringLiteral("True") : QStringLiteral("False");
        ASSERT_TRUE(call(QStringLiteral("AddMethod"),
                         {kSettings, QStringLiteral("Read"), QStringLiteral("ss"), QStringLiteral("v"),
                          QStringLiteral("ret = dbus.Boolean(%1, variant_level=1)").arg(value)}));
    }
    bool call(const QString& method, const QVariantList& arguments) {
        auto message = QDBusMessage::createMethodCall(kPortal, kPath,
                                                      QStringLiteral("org.freedesktop.DBus.Mock"), method);
        message.setArguments(arguments);
        return bus->call(message).type() == QDBusMessage::ReplyMessage;
    }

    QString name = QStringLiteral("portal-motion-test");
    QString address;
    std::unique_ptr<PrivateBus> privateBus;
    QProcess mock;
    std::unique_ptr<QDBusConnection> bus;
};
} // namespace

TEST_F(PortalMotionTest, NoPortalMeansMotionIsNotReduced) {
    PortalMotion motion(*bus);
    EXPECT_FALSE(motion.reduceMotion());
}

TEST_F(PortalMotionTest, FollowsEnableAnimations) {
    startPortal(false);
    PortalMotion motion(*bus);
    ASSERT_TRUE(waitUntil([&] { return motion.reduceMotion(); }, 5000));
    int changes = 0;
    QObject::connect(&motion, &Motion::changed, [&] { ++changes; });
    const QVariantList on = {QVariant::fromValue(QDBusVariant(QStringLiteral("org.gnome.desktop.interface"))),
                             QVariant::fromValue(QDBusVariant(QStringLiteral("enable-animations"))),
                             QVariant::fromValue(QDBusVariant(true))};
    ASSERT_TRUE(call(QStringLiteral("EmitSignal"),
                     {kSettings, QStringLiteral("SettingChanged"), QStringLiteral("ssv"), QVariant(on)}));
    ASSERT_TRUE(waitUntil([&] { return changes > 0; }, 5000));
    EXPECT_FALSE(motion.reduceMotion());
    EXPECT_EQ(changes, 1);
}
