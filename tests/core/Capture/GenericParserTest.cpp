#include "KivroCore/Memory/Capture/GenericParser.h"
#include "KivroCore/Text/BidiMarks.h"

#include <gtest/gtest.h>

using namespace kivro;

namespace {

AXNode node(std::string role, std::string t, std::optional<std::string> subrole = std::nullopt) {
    return AXNode{std::move(role), std::move(subrole), std::move(t), 1, std::nullopt, std::nullopt};
}

using Lines = std::vector<std::string>;

TEST(GenericParser, SplitsTrimsAndDropsShortAndRepeatedLines) {
    EXPECT_EQ(GenericParser::lines({node("AXStaticText", "Budget\n\nBudget\nQ3")}), (Lines{"Budget", "Q3"}));
    EXPECT_EQ(GenericParser::lines({node("AXStaticText", "x\n \t ok \t\r\nlast line")}),
              (Lines{"ok", "last line"}));
    // Every line break counts: vertical tab, form feed, next line, line and paragraph separators.
    EXPECT_EQ(GenericParser::lines({node("AXStaticText", "aa\vbb\fcc\xC2\x85"
                                                         "dd\xE2\x80\xA8"
                                                         "ee\xE2\x80\xA9"
                                                         "ff")}),
              (Lines{"aa", "bb", "cc", "dd", "ee", "ff"}));
    // A repeat is dropped only right after itself, also across nodes.
    EXPECT_EQ(GenericParser::lines({node("AXStaticText", "same"), node("AXCell", "same"),
                                    node("AXLink", "other"), node("AXHeading", "same")}),
              (Lines{"same", "other", "same"}));
}

TEST(GenericParser, ReadsContentRolesOnlyAndNeverSecureFields) {
    EXPECT_EQ(GenericParser::lines({node("AXTextField", "search box"), node("AXButton", "OK button"),
                                    node("AXTextArea", "hunter22", "AXSecureTextField"),
                                    node("AXTextArea", "notes")}),
              (Lines{"notes"}));
}

// Lines keep their direction marks for masking to read where they part the text; the lines shown
// once masked go without them, trimmed, short lines and repeats left out again.
TEST(GenericParser, KeepsDirectionMarksUntilTheLinesAreShown) {
    const Lines lines = GenericParser::lines(
        {node("AXStaticText", "\u200Fa\u2066b\u2069\nref\u200F4041\u200Dok\n\u200E \u200Fx\na\u200Eb")});
    EXPECT_EQ(lines, (Lines{"\u200Fa\u2066b\u2069", "ref\u200F4041\u200Dok", "\u200E \u200Fx", "a\u200Eb"}));
    EXPECT_EQ(GenericParser::shown(lines), (Lines{"ab", "ref4041\u200Dok", "ab"}));
    EXPECT_EQ(GenericParser::shown({"\u200E\u200F", " keep \u200F", "keep", "\u2068keep\u2069", "end"}),
              (Lines{"keep", "end"}));
}

// The span of a text that, without its direction marks, is a given span of the text without them.
TEST(BidiMarks, FindsTheSpanWithTheMarksInsideIt) {
    const std::string marked = "\u200Fab\u200E cd\u2069e\u200F";
    ASSERT_EQ(text::strippingBidiMarks(marked), "ab cde");
    EXPECT_EQ(text::withinBidiMarks(marked, 0, 6), "ab\u200E cd\u2069e");
    EXPECT_EQ(text::withinBidiMarks(marked, 2, 4), " c");
    EXPECT_EQ(text::withinBidiMarks(marked, 4, 6), "d\u2069e");
    EXPECT_EQ(text::withinBidiMarks(marked, 3, 3), "");
    EXPECT_EQ(text::withinBidiMarks(marked, 5, 9), "e") << "a span past the end stops at the end";
}

TEST(BidiMarks, StripsEveryDirectionControlAndNothingElse) {
    const std::string marks =
        "\xE2\x80\x8E\xE2\x80\x8F\xE2\x80\xAA\xE2\x80\xAB\xE2\x80\xAC\xE2\x80\xAD\xE2\x80\xAE"
        "\xE2\x81\xA6\xE2\x81\xA7\xE2\x81\xA8\xE2\x81\xA9";
    EXPECT_EQ(text::strippingBidiMarks("A" + marks + "B"), "AB");
    // Neighbours of the marks stay: zero-width joiner, word joiner, ellipsis, em dash.
    const std::string kept =
        "\xE2\x80\x8D\xE2\x81\xA0\xE2\x80\xA6\xE2\x80\x94 \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D";
    EXPECT_EQ(text::strippingBidiMarks(kept), kept);
    EXPECT_EQ(text::strippingBidiMarks("\xE2\x80"), "\xE2\x80") << "a cut sequence is left alone";
}

} // namespace
