#include "KivroCore/Media/LRC.h"

#include <gtest/gtest.h>

#include <limits>
#include <ostream>

using namespace kivro;

namespace {

struct ParseCase {
    const char* name;
    const char* text;
    std::vector<LyricLine> lines;
};

void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << c.name;
}

class Parse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(Parse, ReadsTimedLines) {
    const auto got = LRC::parse(GetParam().text);
    ASSERT_EQ(got.size(), GetParam().lines.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_DOUBLE_EQ(got[i].time, GetParam().lines[i].time) << i;
        EXPECT_EQ(got[i].text, GetParam().lines[i].text) << i;
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Texts, Parse, ::testing::Values(
    ParseCase{"centiseconds", "[00:12.34]Hello", {{12.34, "Hello"}}},
    ParseCase{"one_digit_minute", "[1:02.5]x", {{62.5, "x"}}},
    ParseCase{"whole_seconds", "[01:02]x", {{62, "x"}}},
    ParseCase{"milliseconds", "[00:05.123]x", {{5.123, "x"}}},
    ParseCase{"two_tags", "[00:10.00][00:20.00]Chorus", {{10, "Chorus"}, {20, "Chorus"}}},
    ParseCase{"metadata", "[ar:Someone]\n[offset:+500]", {}},
    ParseCase{"hours_tag", "[01:02:03]x", {}},
    ParseCase{"space_between_tags", "[00:01.00] [00:02.00]Word", {{1, "[00:02.00]Word"}}},
    ParseCase{"tag_inside_words", "[00:01.00]Hello [00:02.00]World", {{1, "Hello [00:02.00]World"}}},
    ParseCase{"unclosed_tag", "[00:01.00][00:02", {{1, "[00:02"}}},
    ParseCase{"no_leading_tag", "Hello [00:01.00]", {}},
    ParseCase{"space_in_tag", "[ 00:01.00]x", {}},
    ParseCase{"empty_text", "[00:30.00]   \t", {{30, ""}}},
    ParseCase{"sorted", "[00:20.00]b\n[00:10.00]a", {{10, "a"}, {20, "b"}}},
    ParseCase{"equal_times_keep_order", "[00:05.00]first\n[00:05.00]second", {{5, "first"}, {5, "second"}}},
    ParseCase{"crlf", "[00:01.00]a\r\n[00:02.00]b\r\n", {{1, "a"}, {2, "b"}}},
    ParseCase{"lone_cr", "[00:01.00]a\r[00:02.00]b", {{1, "a"}, {2, "b"}}},
    ParseCase{"unicode_breaks", "[00:01]a\u2028[00:02]b\u2029[00:03]c\u0085[00:04]d\v[00:05]e\f[00:06]f",
              {{1, "a"}, {2, "b"}, {3, "c"}, {4, "d"}, {5, "e"}, {6, "f"}}},
    ParseCase{"unicode_space_trimmed", "[00:01]\u3000word\u00a0", {{1, "word"}}},
    ParseCase{"empty_tag_skipped", "[][00:01]x", {{1, "x"}}},
    ParseCase{"empty_pieces_dropped", "[:00:01:]x", {{1, "x"}}},
    ParseCase{"exponent", "[0:1e1]x", {{10, "x"}}},
    ParseCase{"signed", "[-0:+1.5]x", {{1.5, "x"}}},
    ParseCase{"not_a_number_words", "[inf:nan]x\n[0x1:2]y", {}},
    ParseCase{"nothing", "", {}}
));
// clang-format on

TEST(LRCLine, FollowsThePosition) {
    const auto lines = LRC::parse("[00:05]one\n[00:10]\n[00:15]three\n[00:15]four");
    struct {
        double at;
        const char* text; // nullptr: absent
    } cases[] = {
        {4.99, nullptr}, {5, "one"},   {9.9, "one"},  {10, nullptr},
        {14, nullptr},   {15, "four"}, {999, "four"}, {std::numeric_limits<double>::quiet_NaN(), nullptr}};
    for (const auto& c : cases) {
        const LyricLine* got = LRC::line(c.at, lines);
        if (!c.text) {
            EXPECT_EQ(got, nullptr) << c.at;
        } else {
            EXPECT_NE(got, nullptr) << c.at;
            if (got) {
                EXPECT_EQ(got->text, c.text) << c.at;
            }
        }
    }
    EXPECT_EQ(LRC::line(5, {}), nullptr);
}

} // namespace
