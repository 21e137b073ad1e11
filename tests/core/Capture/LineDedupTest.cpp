#include "KivroCore/Memory/Capture/LineDedup.h"

#include <gtest/gtest.h>

#include <stdexcept>

using kivro::LineDedup;

namespace {

using Lines = std::vector<std::string>;

TEST(LineDedup, CaseAndSpacingDoNotMakeALineNew) {
    LineDedup dedup(3000);
    EXPECT_EQ(dedup.fresh({"Quarterly  Report"}), (Lines{"Quarterly  Report"}));
    EXPECT_EQ(dedup.fresh({"quarterly report"}), Lines{});
    EXPECT_EQ(dedup.fresh({"\tQUARTERLY\nREPORT \xC2\xA0"}), Lines{});
    EXPECT_EQ(dedup.fresh({"\xC3\x89T\xC3\x89"}), (Lines{"\xC3\x89T\xC3\x89"}));
    EXPECT_EQ(dedup.fresh({"\xC3\xA9t\xC3\xA9"}), Lines{}) << "lower-casing is Unicode-aware";
}

TEST(LineDedup, BlankAndOneCharacterLinesAreNeitherReturnedNorRemembered) {
    LineDedup dedup(1);
    EXPECT_EQ(dedup.fresh({"   ", "x", " y ", "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"}), Lines{});
    EXPECT_EQ(dedup.fresh({"ok"}), (Lines{"ok"})) << "capacity 1 still held only blanks before";
    EXPECT_EQ(dedup.fresh({"ok"}), Lines{});
}

TEST(LineDedup, RepeatsInOneCallComeOnceAndLinesAreOnlyTrimmed) {
    LineDedup dedup(10);
    EXPECT_EQ(dedup.fresh({"  Keep  Inner   Spacing ", "keep inner spacing", "Other"}),
              (Lines{"Keep  Inner   Spacing", "Other"}));
}

TEST(LineDedup, ForgetsTheOldestFirstAndSeeingAgainDoesNotRefresh) {
    LineDedup dedup(2);
    EXPECT_EQ(dedup.fresh({"AA", "BB", "CC"}), (Lines{"AA", "BB", "CC"}));
    EXPECT_EQ(dedup.fresh({"BB", "CC"}), Lines{}) << "BB and CC are remembered; AA was forgotten";
    EXPECT_EQ(dedup.fresh({"AA"}), (Lines{"AA"}));
    EXPECT_EQ(dedup.fresh({"BB"}), (Lines{"BB"})) << "remembering AA pushed out BB, though BB was seen again";
    EXPECT_EQ(dedup.fresh({"AA"}), Lines{});
}

TEST(LineDedup, IsAValueAndNeedsACapacity) {
    LineDedup a(5);
    a.fresh({"one line"});
    LineDedup b = a;
    EXPECT_EQ(b.fresh({"one line", "two lines"}), (Lines{"two lines"}));
    EXPECT_EQ(a.fresh({"two lines"}), (Lines{"two lines"})) << "the copy's memory is its own";
    EXPECT_EQ(b.capacity(), 5);
    EXPECT_THROW(LineDedup(0), std::invalid_argument);
}

} // namespace
