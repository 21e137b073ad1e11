#include "KivroCore/Text/Regex.h"

#include <gtest/gtest.h>

using namespace kivro::text;

TEST(Regex, CompilesIcuSyntaxAndFindsGroupsWithUtf16Ranges) {
    Regex re(R"((?i)\b(sk-[A-Za-z0-9]{4,})\b|(\p{L}+))");
    auto m = re.firstMatch("😀 key SK-abcd1234 here");
    ASSERT_TRUE(m);
    // The emoji is two UTF-16 units, so "key" starts at 3.
    EXPECT_EQ(m->range(), (Utf16Range{3, 3}));
    EXPECT_FALSE(m->range(1));
    EXPECT_EQ(m->group(2), "key");
    auto all = re.allMatches("😀 key SK-abcd1234 here");
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[1].group(1), "SK-abcd1234");
    EXPECT_EQ(all[2].group(), "here");
}

TEST(Regex, ReplacesWithDollarTemplates) {
    Regex re(R"((\w+)@(\w+)\.com)");
    EXPECT_EQ(re.replaceAll("mail ann@example.com now", "$2:$1"), "mail example:ann now");
}

TEST(Regex, Options) {
    Regex lines("^todo:", Regex::AnchorsMatchLines | Regex::CaseInsensitive);
    EXPECT_EQ(lines.allMatches("x\nTODO: a\ntodo: b").size(), 2u);
    EXPECT_FALSE(Regex("^todo:").matches("x\nTODO: a"));
}

TEST(Regex, RejectsBadPatterns) {
    EXPECT_THROW(Regex("(unclosed"), RegexError);
    EXPECT_THROW(Regex("[z-a]"), RegexError);
}

TEST(Regex, ReportsARunawaySearchInsteadOfFewerMatches) {
    // Nested repetition backtracks exponentially; the engine gives up, and every kind of search
    // must say so rather than answer "no match".
    Regex re("(a+)+b");
    const std::string text(64, 'a');
    EXPECT_THROW(re.matches(text), RegexError);
    EXPECT_THROW(re.allMatches(text), RegexError);
    EXPECT_THROW(re.replaceAll(text, "x"), RegexError);
}

TEST(Regex, MatchesAcrossAMegabyteOfText) {
    // Each repetition of a group with alternatives keeps a backtracking frame: a megabyte of them
    // is more than the engine's default stack holds.
    Regex re("(?:a|b)+c");
    const std::string text = std::string(1'000'000, 'a') + "c";
    EXPECT_TRUE(re.matches(text));
}
