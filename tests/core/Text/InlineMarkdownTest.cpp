#include "KivroCore/Text/InlineMarkdown.h"

#include <gtest/gtest.h>

namespace kivro::text {
namespace {

TEST(InlineMarkdown, FormatsInlineMarksOnly) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"**bold** and *it* and _it_ and `a<b>`",
         "<b>bold</b> and <i>it</i> and <i>it</i> and <code>a&lt;b&gt;</code>"},
        {"[site](https://example.com/a?b=1&c=2)", "<a href=\"https://example.com/a?b=1&amp;c=2\">site</a>"},
        {"[x](javascript:alert(1))", "[x](javascript:alert(1))"},
        {"[x](file:///etc/passwd)", "[x](file:///etc/passwd)"},
        {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
        {"<b>not bold</b>", "&lt;b&gt;not bold&lt;/b&gt;"},
        {"snake_case_name and 2 * 3 * 4", "snake_case_name and 2 * 3 * 4"},
        {"| a | b |\n|---|---|\n| 1 | 2 |", "| a | b |<br>|---|---|<br>| 1 | 2 |"},
        {"# Heading", "# Heading"},
        {"**unclosed", "**unclosed"},
        {"\"quotes\" & 'apostrophes'", "&quot;quotes&quot; &amp; &#39;apostrophes&#39;"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(inlineMarkdownToHtml(c.in), c.out) << c.in;
}

TEST(InlineMarkdown, PathologicalInputStaysLinear) {
    std::string many(200000, '*');
    std::string out = inlineMarkdownToHtml(many);
    EXPECT_FALSE(out.empty());
    std::string brackets;
    for (int i = 0; i < 50000; ++i)
        brackets += "[a](";
    EXPECT_FALSE(inlineMarkdownToHtml(brackets).empty());
}

} // namespace
} // namespace kivro::text
