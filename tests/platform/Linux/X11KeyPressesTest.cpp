#include "X11Driver.h"

#include "Kivro/Platform/linux/X11KeyPresses.h"
#include "Kivro/Platform/linux/XScreenSaverIdle.h"

#include <QProcess>
#include <gtest/gtest.h>

using namespace kivro;
using namespace kivro::test;

namespace {
class X11KeyPressesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(driver.ok());
        ASSERT_TRUE(presses.install());
        QObject::connect(&presses, &KeyPresses::pressed, [this] { ++count; });
        QTest::qWait(50);
    }
    void xdotool(const QStringList& arguments) {
        ASSERT_EQ(QProcess::execute(QStringLiteral("xdotool"), arguments), 0);
    }

    X11Driver driver;
    X11KeyPresses presses;
    int count = 0;
};
} // namespace

TEST_F(X11KeyPressesTest, AHeldKeyCountsOnce) {
    // A second press of a key still down is what auto-repeat sends.
    xdotool({"keydown", "a", "keydown", "a", "sleep", "0.3", "keydown", "a", "keyup", "a"});
    waitUntil([this] { return count > 0; }, 2000);
    QTest::qWait(200);
    EXPECT_EQ(count, 1);
    xdotool({"key", "b", "key", "a"});
    waitUntil([this] { return count >= 3; }, 2000);
    QTest::qWait(200);
    EXPECT_EQ(count, 3);
}

TEST_F(X11KeyPressesTest, NothingOnceRemovedAndReinstalledStartsClean) {
    driver.key(keysym::g, true);
    waitUntil([this] { return count > 0; }, 2000);
    presses.remove();
    EXPECT_FALSE(presses.isInstalled());
    driver.key(keysym::g, false);
    driver.tap(keysym::a);
    QTest::qWait(200);
    EXPECT_EQ(count, 1);
    ASSERT_TRUE(presses.install());
    QTest::qWait(50);
    driver.tap(keysym::g);
    waitUntil([this] { return count > 1; }, 2000);
    EXPECT_EQ(count, 2);
}

TEST(XScreenSaverIdleTest, IdleTimeRestartsWithAKeyAndGrows) {
    X11Driver driver;
    ASSERT_TRUE(driver.ok());
    XScreenSaverIdle idle;
    driver.tap(keysym::shiftL);
    QTest::qWait(50);
    const auto fresh = idle.secondsSinceLastInput();
    ASSERT_TRUE(fresh);
    EXPECT_LT(*fresh, 0.5);
    QTest::qWait(1100);
    const auto later = idle.secondsSinceLastInput();
    ASSERT_TRUE(later);
    EXPECT_GE(*later, 1.0);
    EXPECT_LT(*later, 5.0);
}
