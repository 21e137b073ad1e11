#include "KivroCore/Text/Unicode.h"

#include <unicode/uchar.h>

#include <gtest/gtest.h>

using namespace kivro::text;

struct CountCase {
    const char* text;
    std::size_t characters;
};

void PrintTo(const CountCase& c, std::ostream* os) {
    *os << c.characters << " characters in " << std::string_view(c.text).size() << " bytes";
}

class CharacterCount : public ::testing::TestWithParam<CountCase> {};

TEST_P(CharacterCount, CountsUserPerceivedCharacters) {
    EXPECT_EQ(characterCount(GetParam().text), GetParam().characters) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, CharacterCount,
    ::testing::Values(CountCase{"", 0}, CountCase{"hello", 5}, CountCase{"héllo", 5},
                      CountCase{"e\xCC\x81", 1},                        // e + combining acute
                      CountCase{"\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD", 1}, // thumbs up + skin tone
                      CountCase{"\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D"
                                "\xF0\x9F\x91\xA7",
                                1},           // family ZWJ sequence
                      CountCase{"a\r\nb", 3}, // CR LF is one character
                      CountCase{"日本語", 3}));

TEST(CharacterPrefix, NeverSplitsACluster) {
    const std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";
    EXPECT_EQ(characterPrefix(family + "xyz", 1), family);
    EXPECT_EQ(characterPrefix(family + "xyz", 2), family + "x");
    EXPECT_EQ(characterPrefix("abc", 10), "abc");
    EXPECT_EQ(characterPrefix("abc", 0), "");
    EXPECT_EQ(characterSuffix("abcdef", 2), "ef");
    EXPECT_EQ(characterSuffix("x" + family, 1), family);
}

TEST(Trimmed, RemovesWhiteSpaceAndNewLinesOnBothEnds) {
    EXPECT_EQ(trimmed("  \t\nhello world\r\n "), "hello world");
    EXPECT_EQ(trimmed("\xC2\xA0\xE3\x80\x80x\xE2\x80\xA8"),
              "x"); // no-break space, ideographic space, line sep
    EXPECT_EQ(trimmed(" \n "), "");
    EXPECT_EQ(trimmed("inner  space"), "inner  space");
    EXPECT_TRUE(isBlank("\t \n"));
    EXPECT_FALSE(isBlank(" a "));
}

TEST(CaseHelpers, FoldAndCompareIgnoringCase) {
    EXPECT_EQ(lowercased("ÀBC"), "àbc");
    EXPECT_EQ(uppercased("straße"), "STRASSE");
    EXPECT_TRUE(equalsIgnoringCase("Straße", "STRASSE"));
    EXPECT_TRUE(containsIgnoringCase("Meeting with ÉLODIE tomorrow", "élodie"));
    EXPECT_FALSE(containsIgnoringCase("abc", "abd"));
    EXPECT_TRUE(containsIgnoringCase("abc", ""));
    EXPECT_TRUE(hasPrefixIgnoringCase("GitHub Desktop", "github"));
    EXPECT_EQ(foldedForSearch("Crème Brûlée"), "creme brulee");
}

TEST(Utf16Length, CountsCodeUnits) {
    EXPECT_EQ(utf16Length("abc"), 3u);
    EXPECT_EQ(utf16Length("\xF0\x9F\x98\x80"), 2u); // one emoji, a surrogate pair
}

TEST(TrimmedWhere, CutsOnlyWhatThePredicateSaysAndStopsAtBadBytes) {
    auto blank = [](UChar32 c) { return u_isblank(c) != 0; };
    EXPECT_EQ(trimmedWhere("\t \xC2\xA0x y\xE2\x80\x83 ", blank), "x y");
    EXPECT_EQ(trimmedWhere("\nx\n", blank), "\nx\n"); // a line break is not blank
    EXPECT_EQ(trimmedWhere(" \xFFx\xFF ", blank), "\xFFx\xFF");
    EXPECT_EQ(trimmedWhere("   ", blank), "");
}
