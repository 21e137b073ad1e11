#include "X11Driver.h"

#include "Kivro/Platform/linux/X11Connection.h"
#include "Kivro/Platform/linux/X11MediaKeys.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <cstdlib>

using namespace kivro;
using namespace kivro::test;

namespace {

constexpr std::uint32_t kRaiseVolume = 0x1008FF13, kLowerVolume = 0x1008FF11, kCapsLock = 0xffe5;

// Watching Caps Lock (or not) is a request on the app's connection, and the driver's key goes on
// another: the server serves the two in no set order, so the key waits until the server has answered
// a later request of the app's.
void watchCapsLock(X11MediaKeys& keys, bool on) {
    keys.watchCapsLock(on);
    xcb_connection_t* c = X11Connection::shared()->connection();
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

class X11MediaKeysTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(driver.ok()); }
    X11Driver driver;
};

TEST_F(X11MediaKeysTest, HeldKeysReportPressesWithTheirFineStepAndReleases) {
    X11MediaKeys keys;
    ASSERT_EQ(keys.grab({0, 1, 7}), (std::set<int>{0, 1, 7}));
    QSignalSpy pressed(&keys, &MediaKeys::pressed);
    QSignalSpy released(&keys, &MediaKeys::released);
    driver.tap(kRaiseVolume);
    ASSERT_TRUE(waitUntil([&] { return released.count() == 1; }));
    driver.chord({keysym::shiftL, keysym::altL}, kRaiseVolume);
    ASSERT_TRUE(waitUntil([&] { return released.count() == 2; }));
    // Num Lock on does not get in the way.
    driver.tap(keysym::numLock);
    driver.tap(kLowerVolume);
    const bool fired = waitUntil([&] { return released.count() == 3; });
    driver.tap(keysym::numLock);
    ASSERT_TRUE(fired);
    ASSERT_EQ(pressed.count(), 3);
    EXPECT_EQ(pressed.at(0), (QList<QVariant>{0, false}));
    EXPECT_EQ(pressed.at(1), (QList<QVariant>{0, true}));
    EXPECT_EQ(pressed.at(2), (QList<QVariant>{1, false}));

    // Let go of: the key reaches nobody here any more.
    ASSERT_EQ(keys.grab({7}), (std::set<int>{7}));
    driver.tap(kRaiseVolume);
    QTest::qWait(300);
    EXPECT_EQ(pressed.count(), 3);
}

TEST_F(X11MediaKeysTest, AKeyAnotherClientHoldsStaysWithIt) {
    ASSERT_TRUE(driver.grab(0, kLowerVolume));
    X11MediaKeys keys;
    EXPECT_EQ(keys.grab({0, 1}), (std::set<int>{0}));
}

TEST_F(X11MediaKeysTest, CapsLockChangesAreReported) {
    X11MediaKeys keys;
    const bool before = keys.capsLock();
    watchCapsLock(keys, true);
    QSignalSpy changed(&keys, &MediaKeys::capsLockChanged);
    driver.tap(kCapsLock);
    const bool first = waitUntil([&] { return changed.count() >= 1; });
    driver.tap(kCapsLock);
    const bool second = waitUntil([&] { return changed.count() >= 2; });
    ASSERT_TRUE(first && second);
    EXPECT_EQ(changed.at(0).at(0).toBool(), !before);
    EXPECT_EQ(changed.at(1).at(0).toBool(), before);
    EXPECT_EQ(keys.capsLock(), before);
}

TEST_F(X11MediaKeysTest, CapsLockWatchingStopsAndStartsAgain) {
    X11MediaKeys keys;
    QSignalSpy changed(&keys, &MediaKeys::capsLockChanged);
    watchCapsLock(keys, true);
    driver.tap(kCapsLock);
    ASSERT_TRUE(waitUntil([&] { return changed.count() == 1; }));

    watchCapsLock(keys, false);
    driver.tap(kCapsLock);
    QTest::qWait(300);
    EXPECT_EQ(changed.count(), 1);

    watchCapsLock(keys, true);
    driver.tap(kCapsLock);
    ASSERT_TRUE(waitUntil([&] { return changed.count() == 2; }));
    driver.tap(kCapsLock);
    ASSERT_TRUE(waitUntil([&] { return changed.count() == 3; }));
    // The tap while not watching was missed, not held back: on, then on again, then off.
    EXPECT_EQ(changed.at(0).at(0).toBool(), changed.at(1).at(0).toBool());
    EXPECT_NE(changed.at(1).at(0).toBool(), changed.at(2).at(0).toBool());
}

} // namespace
