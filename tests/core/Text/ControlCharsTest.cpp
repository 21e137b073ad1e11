#include "KivroCore/Text/ControlChars.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

using kivro::text::strippingControls;

namespace {

struct ControlCase {
    const char* name;
    std::string input;
    std::string expected;
};

void PrintTo(const ControlCase& c, std::ostream* os) {
    *os << c.name;
}

class StrippingControls : public ::testing::TestWithParam<ControlCase> {};

TEST_P(StrippingControls, LeavesOnlyWhatIsShown) {
    EXPECT_EQ(strippingControls(GetParam().input), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StrippingControls,
    ::testing::Values(
        ControlCase{"plain_text_and_tabs", "a\tb\nc d – é 🙂", "a\tb\nc d – é 🙂"},
        ControlCase{"colours", "\x1b[1;31mError\x1b[0m: disk full", "Error: disk full"},
        ControlCase{"clear_screen_and_cursor", "\x1b[2J\x1b[H\x1b[?25lready\x1b[10;20Hgo", "readygo"},
        ControlCase{"window_title_bell", "\x1b]0;you are hacked\x07prompt$", "prompt$"},
        ControlCase{"window_title_string_terminator", "\x1b]2;title\x1b\\after", "after"},
        ControlCase{"hyperlink", "\x1b]8;;https://x.test\x1b\\link\x1b]8;;\x1b\\ text", "link text"},
        ControlCase{"unterminated_title_ends_at_the_line", "\x1b]0;stuck\nnext line", "\nnext line"},
        ControlCase{"device_control_string", "a\x1bPq#0;2;0;0;0\x1b\\b", "ab"},
        ControlCase{"charset_and_keypad",
                    "\x1b(Bx\x1b=y\x1b"
                    "7z\x1b"
                    "c",
                    "xyz"},
        ControlCase{"c1_forms",
                    "a\xc2\x9b"
                    "31mred\xc2\x9d"
                    "0;t\xc2\x9c"
                    "b\xc2\x90"
                    "x\xc2\x9c!",
                    "aredb!"},
        ControlCase{"c0_and_delete", std::string("n\0u\x01l\x07l\x08\x7f!", 10), "null!"},
        ControlCase{"line_ends",
                    "one\r\ntwo\rthree\x0b"
                    "four\x0c"
                    "five\xc2\x85six",
                    "one\ntwo\nthree\nfour\nfive\nsix"},
        ControlCase{"lone_escape_at_end", "end\x1b", "end"},
        ControlCase{"invalid_utf8_kept",
                    "a\xff\xc2"
                    "b\x80",
                    "a\xff\xc2"
                    "b\x80"}));

} // namespace
