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

TEST(GenericParser, RemovesDirectionMarksBeforeSplitting) {
    EXPECT_EQ(GenericParser::lines({node("AXStaticText", "\xE2\x80\x8F"
                                                         "a\xE2\x81\xA6"
                                                         "b\xE2\x81\xA9")}),
              (Lines{"ab"}));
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
