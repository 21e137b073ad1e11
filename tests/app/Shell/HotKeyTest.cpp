#include "FakeDesktop.h"

#include "Kivro/Base/HotKey.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <optional>

using namespace kivro;

namespace {
class HotKeyTest : public ::testing::Test {
protected:
    void SetUp() override { desktop = test::FakeDesktop::install(); }
    test::FakeDesktop desktop;
    HotKeyTable table;
};
} // namespace

TEST_F(HotKeyTest, APressRunsItsActionInALaterTurnEveryTime) {
    int opened = 0;
    ASSERT_TRUE(table.add(HotKey::kClipboardChord, 1, [&] { ++opened; }));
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
    EXPECT_FALSE(table.add(HotKey::kClipboardChord, 1, [] {}));
    ASSERT_TRUE(table.add(HotKey::kWriteChord, 2, [&] { ++writes; }));
    EXPECT_EQ(table.ids(), std::vector<std::uint32_t>{2});
    desktop.hotKeys->press(2);
    QCoreApplication::processEvents();
    EXPECT_EQ(writes, 1);
}

TEST_F(HotKeyTest, ALaterHotKeyWithTheSameIdReplacesTheAction) {
    int first = 0, second = 0;
    table.add(HotKey::kWriteChord, 7, [&] { ++first; });
    table.add(KeyChord{KeyChord::Control, 0x61}, 7, [&] { ++second; });
    desktop.hotKeys->press(7);
    QCoreApplication::processEvents();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
}

TEST_F(HotKeyTest, EachTableRunsOnlyItsOwnActionsAndNoneOnceItIsGone) {
    int mine = 0, theirs = 0;
    std::optional<HotKeyTable> other(std::in_place);
    table.add(HotKey::kWriteChord, 2, [&] { ++mine; });
    other->add(HotKey::kClipboardChord, 1, [&] { ++theirs; });
    desktop.hotKeys->press(1);
    QCoreApplication::processEvents();
    EXPECT_EQ(mine, 0);
    EXPECT_EQ(theirs, 1);
    desktop.hotKeys->press(1);
    other.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(theirs, 1);
}
