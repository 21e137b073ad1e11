#include "X11Driver.h"

#include "Kivro/Platform/linux/X11KeyMonitor.h"

#include <gtest/gtest.h>

using namespace kivro;
using namespace kivro::test;
using Event = KeyMonitor::Event;

namespace {
class X11KeyMonitorTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(driver.ok());
        ASSERT_TRUE(monitor.install());
        QObject::connect(&monitor, &KeyMonitor::keyEvent, [this](Event e) { seen << e; });
        QTest::qWait(50);
        seen.clear();
    }
    // Lets the events of one gesture arrive, then hands them over.
    QList<Event> settle() {
        waitUntil([this] { return !seen.isEmpty(); }, 2000);
        QTest::qWait(150);
        QList<Event> out = seen;
        seen.clear();
        return out;
    }

    X11Driver driver;
    X11KeyMonitor monitor;
    QList<Event> seen;
};
} // namespace

TEST_F(X11KeyMonitorTest, ReportsTheRightAltKeyGoingDownAndUp) {
    driver.tap(keysym::altR);
    EXPECT_EQ(settle(), (QList<Event>{Event::SpecialDown, Event::SpecialUp}));
}

TEST_F(X11KeyMonitorTest, ALetterIsOnlyAnotherKeyAndItsReleaseIsNothing) {
    driver.tap(keysym::a);
    EXPECT_EQ(settle(), QList<Event>{Event::OtherKey});
}

TEST_F(X11KeyMonitorTest, AnotherModifierCountsGoingDownAndUp) {
    driver.tap(keysym::shiftL);
    EXPECT_EQ(settle(), (QList<Event>{Event::OtherKey, Event::OtherKey}));
}

TEST_F(X11KeyMonitorTest, NothingArrivesOnceRemoved) {
    monitor.remove();
    EXPECT_FALSE(monitor.isInstalled());
    driver.tap(keysym::altR);
    QTest::qWait(200);
    EXPECT_TRUE(seen.isEmpty());
}

// Under a German layout the right Alt key is AltGr, held to type "@": it is only another key, and
// the right Ctrl key is the special key until the layout goes back.
TEST_F(X11KeyMonitorTest, WhereRightAltIsAltGrTheRightCtrlKeyTakesItsPlace) {
    EXPECT_EQ(monitor.specialKey(), KeyMonitor::SpecialKey::rightAlt);
    int changes = 0;
    QObject::connect(&monitor, &KeyMonitor::specialKeyChanged, [&] { ++changes; });
    {
        KeyboardLayout german("de");
        ASSERT_TRUE(german.ok());
        ASSERT_TRUE(waitUntil([&] { return monitor.specialKey() == KeyMonitor::SpecialKey::rightCtrl; }));
        EXPECT_EQ(changes, 1);
        EXPECT_EQ(monitor.specialKeyName(), "right Ctrl");

        driver.physicalKey(keycode::rightAlt, true);
        driver.physicalKey(keycode::q, true);
        driver.physicalKey(keycode::q, false);
        driver.physicalKey(keycode::rightAlt, false);
        EXPECT_EQ(settle(), (QList<Event>{Event::OtherKey, Event::OtherKey}));

        driver.physicalKey(keycode::rightCtrl, true);
        driver.physicalKey(keycode::rightCtrl, false);
        EXPECT_EQ(settle(), (QList<Event>{Event::SpecialDown, Event::SpecialUp}));
    }
    ASSERT_TRUE(waitUntil([&] { return monitor.specialKey() == KeyMonitor::SpecialKey::rightAlt; }));
    EXPECT_EQ(changes, 2);
    driver.physicalKey(keycode::rightAlt, true);
    driver.physicalKey(keycode::rightAlt, false);
    EXPECT_EQ(settle(), (QList<Event>{Event::SpecialDown, Event::SpecialUp}));
}
