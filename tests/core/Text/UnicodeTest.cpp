#include "KivroCore/Text/Unicode.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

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

// Text of one code point per character is counted without ICU's iterator; whatever the text, the
// count and every prefix agree with ICU's own character breaks.
TEST(CharacterCount, AgreesWithICUsCharacterBreaksForEveryPrefix) {
    const std::string texts[] = {
        "caf\u00e9 \u2026 done",          // precomposed letters and an ellipsis
        "a\rb\tc\x7f",                    // lone CR and controls
        "a\r\nb",                         // CR LF
        "e\u0301te",                      // a combining mark
        "\U0001F1EB\U0001F1F7\U0001F1E9", // two flags' worth of regional indicators
        "\u1100\u1161\u11A8x",            // Hangul jamo
        "\u2764\uFE0F!",                  // a variation selector
        "a\u200Db",                       // a joiner after a letter
        "\u0600"
        "1",                                    // a prepended sign
        "\U0001F600 \u65E5\u672C \u05E9\u05DC", // emoji, Han, Hebrew
        "\u0915\u094D\u0937",                   // a virama between consonants
        "bad \xFF byte",                        // not UTF-8
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(testing::PrintToString(text));
        icu::UnicodeString unicode = toUnicode(text);
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> it(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        ASSERT_TRUE(U_SUCCESS(status));
        it->setText(unicode);
        std::vector<std::string> prefixes{""};
        for (int32_t end = it->next(); end != icu::BreakIterator::DONE; end = it->next())
            prefixes.push_back(toUtf8(unicode.tempSubString(0, end)));
        EXPECT_EQ(characterCount(text), prefixes.size() - 1);
        for (std::size_t n = 0; n < prefixes.size(); ++n)
            EXPECT_EQ(characterPrefix(text, n), prefixes[n]) << n;
        EXPECT_EQ(characterPrefix(text, prefixes.size() + 3), text); // all of it, as it came
    }
}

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
    EXPECT_EQ(foldedForSearch("Crème Brûlée"), "creme brulee");
}

TEST(TrimmedWhere, CutsOnlyWhatThePredicateSaysAndStopsAtBadBytes) {
    auto blank = [](UChar32 c) { return u_isblank(c) != 0; };
    EXPECT_EQ(trimmedWhere("\t \xC2\xA0x y\xE2\x80\x83 ", blank), "x y");
    EXPECT_EQ(trimmedWhere("\nx\n", blank), "\nx\n"); // a line break is not blank
    EXPECT_EQ(trimmedWhere(" \xFFx\xFF ", blank), "\xFFx\xFF");
    EXPECT_EQ(trimmedWhere("   ", blank), "");
}
