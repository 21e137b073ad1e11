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
