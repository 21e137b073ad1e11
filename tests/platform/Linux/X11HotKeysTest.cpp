#include "X11Driver.h"

#include "Kivro/Base/HotKey.h"
#include "Kivro/Platform/linux/X11Connection.h"
#include "Kivro/Platform/linux/X11HotKeys.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace kivro;
using namespace kivro::test;

namespace {
class X11HotKeysTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(driver.ok()); }
    X11Driver driver;
};
} // namespace

TEST_F(X11HotKeysTest, ControlAltGFiresOncePerPressEvenWhenHeld) {
    X11HotKeys hotKeys;
    ASSERT_TRUE(hotKeys.grab(HotKey::kWriteChord, 2));
    QSignalSpy pressed(&hotKeys, &HotKeys::pressed);

    driver.chord({keysym::controlL, keysym::altL}, keysym::g);
    ASSERT_TRUE(waitUntil([&] { return pressed.count() == 1; }));
    EXPECT_EQ(pressed.at(0).at(0).toUInt(), 2u);

    // Held past the key-repeat delay: still one press.
    driver.key(keysym::controlL, true);
    driver.key(keysym::altL, true);
    driver.key(keysym::g, true);
    QTest::qWait(900);
    driver.key(keysym::g, false);
    driver.key(keysym::altL, false);
    driver.key(keysym::controlL, false);
    QTest::qWait(150);
    EXPECT_EQ(pressed.count(), 2);
}

TEST_F(X11HotKeysTest, NumLockDoesNotGetInTheWay) {
    X11HotKeys hotKeys;
    ASSERT_TRUE(hotKeys.grab(HotKey::kWriteChord, 2));
    QSignalSpy pressed(&hotKeys, &HotKeys::pressed);
    driver.tap(keysym::numLock);
    driver.chord({keysym::controlL, keysym::altL}, keysym::g);
    const bool fired = waitUntil([&] { return pressed.count() == 1; });
    driver.tap(keysym::numLock);
    EXPECT_TRUE(fired);
}

TEST_F(X11HotKeysTest, AChordAnotherClientHoldsFailsAndTheOtherRegisters) {
    const std::uint16_t super = X11Connection::shared()->modifierMaskFor({keysym::superL});
    ASSERT_NE(super, 0);
    ASSERT_TRUE(driver.grab(XCB_MOD_MASK_SHIFT | super, keysym::space));

    X11HotKeys hotKeys;
    EXPECT_FALSE(hotKeys.grab(HotKey::kClipboardChord, 1));
    EXPECT_TRUE(hotKeys.grab(HotKey::kWriteChord, 2));
    QSignalSpy pressed(&hotKeys, &HotKeys::pressed);
    driver.chord({keysym::controlL, keysym::altL}, keysym::g);
    EXPECT_TRUE(waitUntil([&] { return pressed.count() == 1; }));
}
