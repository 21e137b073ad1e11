#include "Kivro/App/AppParts.h"
#include "Kivro/App/WelcomePlug.h"
#include "Kivro/Base/SettingKeys.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Base/TrustPoll.h"
#include "Kivro/Settings/PermissionsStep.h"
#include "Kivro/Settings/SettingsHooks.h"

#include "TestEnv.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QTest>
#include <gtest/gtest.h>

using namespace kivro;

namespace {
bool setAccessibility(bool on) {
    auto set = QDBusMessage::createMethodCall("org.a11y.Bus", "/org/a11y/bus",
                                              "org.freedesktop.DBus.Properties", "Set");
    set << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled")
        << QVariant::fromValue(QDBusVariant(on));
    return QDBusConnection::sessionBus().call(set, QDBus::Block, 2000).type() == QDBusMessage::ReplyMessage;
}
} // namespace

// Accessibility switched on over the accessibility bus while the tour's permissions page is open
// and the volume display is on: the row shows its check mark within about a second and the media
// keys are re-applied once.
TEST(PermissionsTrust, AGrantOnTheAccessibilityBusShowsWithinASecond) {
    Settings settings(test::testHome() / "settings.json");
    settings.set(Keys::hudReplace, true);
    int applied = 0;
    SettingsHooks hooks;
    hooks.applyHUD = [&] { ++applied; };
    ASSERT_TRUE(setAccessibility(false));
    {
        AppParts app(test::testHome() / "settings.json");
        PermissionsStep page(settings, hooks, welcomeParts(app));
        page.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return page.trustPoll().trusted().has_value(); }, 5000));
        EXPECT_FALSE(page.volumeRow()->granted());

        ASSERT_TRUE(setAccessibility(true));
        QElapsedTimer timer;
        timer.start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return page.volumeRow()->granted(); }, 3000));
        EXPECT_LT(timer.elapsed(), 1800);
        QTest::qWait(1500);
        EXPECT_EQ(applied, 1);
    }
    ASSERT_TRUE(setAccessibility(true));
}
