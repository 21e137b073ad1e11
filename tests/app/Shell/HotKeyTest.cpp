#include "FakeDesktop.h"

#include "Kivro/Base/HotKey.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace kivro;

namespace {
class HotKeyTest : public ::testing::Test {
protected:
    void SetUp() override { desktop = test::FakeDesktop::install(); }
    test::FakeDesktop desktop;
};
} // namespace

TEST_F(HotKeyTest, APressRunsItsActionInALaterTurnEveryTime) {
    int opened = 0;
    auto hotKey = HotKey::create(HotKey::kClipboardChord, 1, [&] { ++opened; });
    ASSERT_NE(hotKey, nullptr);
    desktop.hotKeys->press(1);
    EXPECT_EQ(opened, 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(opened, 1);
    desktop.hotKeys->press(1);
    desktop.hotKeys->press(1);
    QCoreApplication::processEvents();
    EXPECT_EQ(opened, 3);
}

TEST_F(HotKeyTest, ATakenChordFailsAndTheOtherStillRegisters) {
    desktop.hotKeys->taken = {HotKey::kClipboardChord};
    int writes = 0;
    EXPECT_EQ(HotKey::create(HotKey::kClipboardChord, 1, [] {}), nullptr);
    auto write = HotKey::create(HotKey::kWriteChord, 2, [&] { ++writes; });
    ASSERT_NE(write, nullptr);
    desktop.hotKeys->press(2);
    QCoreApplication::processEvents();
    EXPECT_EQ(writes, 1);
}

TEST_F(HotKeyTest, ALaterHotKeyWithTheSameIdReplacesTheAction) {
    int first = 0, second = 0;
    auto a = HotKey::create(HotKey::kWriteChord, 7, [&] { ++first; });
    auto b = HotKey::create(KeyChord{KeyChord::Control, 0x61}, 7, [&] { ++second; });
    desktop.hotKeys->press(7);
    QCoreApplication::processEvents();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
}
