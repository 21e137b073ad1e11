#include "KivroCore/AI/FieldSnapshot.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace kivro;
using namespace std::string_literals;

namespace {

struct CleanCase {
    const char* name;
    std::string in;
    std::string out;
};

void PrintTo(const CleanCase& c, std::ostream* os) {
    *os << c.name;
}

class Cleaning : public ::testing::TestWithParam<CleanCase> {};

TEST_P(Cleaning, GivesTheCleanText) {
    EXPECT_EQ(FieldSnapshot::clean(GetParam().in), GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(Table, Cleaning,
                         ::testing::Values(CleanCase{"trailing_spaces", "Hello  ", "Hello"},
                                           CleanCase{"line_end_blanks", "one \t\ntwo\t\nthree",
                                                     "one\ntwo\nthree"},
                                           CleanCase{"blank_lines_at_ends_inner_kept",
                                                     "\n\n  first  \n\nsecond\n \n", "first\n\nsecond"},
                                           CleanCase{"inner_spaces_kept", "a  b\tc", "a  b\tc"},
                                           CleanCase{"nul_is_space", "a\0b\0"s, "a b"},
                                           CleanCase{"nul_before_break", "x\0\ny"s, "x\ny"},
                                           CleanCase{"crlf_untouched", "a \r\nb", "a \r\nb"},
                                           CleanCase{"only_blanks", " \t\n \n", ""},
                                           CleanCase{"unicode_space_trimmed", "\u00a0héllo\u2003", "héllo"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A window tree in memory.
struct Node {
    AXElement::Attributes attributes;
    std::vector<std::shared_ptr<Node>> children;
};
using NodePtr = std::shared_ptr<Node>;

class TreeElement final : public AXElement {
public:
    explicit TreeElement(NodePtr node) : m_node(std::move(node)) {}
    std::optional<Attributes> attributes(bool) const override { return m_node->attributes; }
    std::vector<std::unique_ptr<AXElement>> children() const override {
        std::vector<std::unique_ptr<AXElement>> out;
        for (const auto& c : m_node->children)
            out.push_back(std::make_unique<TreeElement>(c));
        return out;
    }
    std::optional<std::string> url() const override { return std::nullopt; }

private:
    NodePtr m_node;
};

NodePtr node(std::string role, std::optional<std::string> value = std::nullopt,
             std::vector<NodePtr> children = {}) {
    auto n = std::make_shared<Node>();
    n->attributes.role = std::move(role);
    n->attributes.value = std::move(value);
    n->children = std::move(children);
    return n;
}

std::string nearby(const NodePtr& window, std::string_view excluding = {},
                   FieldSnapshot::NearbyLimits limits = {}) {
    return FieldSnapshot::collectNearbyText(TreeElement(window), excluding, limits);
}

TEST(NearbyText, KeepsStaticTextAndHeadingsButNotTheFieldOrControls) {
    auto window = node("AXWindow", std::nullopt,
                       {node("AXToolbar", std::nullopt, {node("AXStaticText", "Toolbar label")}),
                        node("AXHeading", "Compose"),
                        node("AXGroup", std::nullopt,
                             {node("AXStaticText", "To: Ana"), node("AXStaticText", "my draft"),
                              node("AXButton", std::nullopt, {node("AXStaticText", "Send")}),
                              node("AXTextArea", "my draft")}),
                        node("AXMenuBar", std::nullopt, {node("AXStaticText", "File")}),
                        node("AXStaticText", ""), node("AXStaticText", "Footer")});
    EXPECT_EQ(nearby(window, "my draft"), "Compose\nTo: Ana\nFooter");
}

TEST(NearbyText, KeepsTheEndOfLongTextAndStopsAfterTheLimit) {
    std::vector<NodePtr> lines;
    for (int i = 0; i < 50; ++i)
        lines.push_back(node("AXStaticText", std::string(99, static_cast<char>('a' + i % 26))));
    auto text = nearby(node("AXWindow", std::nullopt, lines));
    // 31 lines of 99 exceed 2999 characters; the walk stops there and the end is kept.
    EXPECT_EQ(text.size(), 3000u);
    EXPECT_EQ(text.back(), static_cast<char>('a' + 30 % 26));
}

TEST(NearbyText, RespectsDepthVisitsAndDeadline) {
    NodePtr deepest = node("AXStaticText", "deep");
    NodePtr chain = deepest;
    for (int i = 0; i < 30; ++i)
        chain = node("AXGroup", std::nullopt, {chain});
    EXPECT_EQ(nearby(chain), "") << "depth 30 is never visited";

    std::vector<NodePtr> many(700, node("AXGroup"));
    many.push_back(node("AXStaticText", "late"));
    EXPECT_EQ(nearby(node("AXWindow", std::nullopt, many)), "");

    auto t = std::chrono::steady_clock::time_point{};
    FieldSnapshot::NearbyLimits limits;
    limits.now = [&t] {
        t += std::chrono::milliseconds(50);
        return t;
    };
    auto window =
        node("AXWindow", std::nullopt,
             {node("AXStaticText", "one"), node("AXStaticText", "two"), node("AXStaticText", "three")});
    EXPECT_EQ(nearby(window, {}, limits), "one") << "the deadline of 0.12 s passes after two visits";
}

} // namespace
