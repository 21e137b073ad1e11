#include "KivroCore/Memory/Capture/AccessibilityWalkRules.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace kivro;

namespace {

// An element tree held in memory, standing in for another app's window.
struct FakeNode {
    AXElement::Attributes attributes;
    bool readFails = false;
    std::optional<std::string> url;
    std::vector<std::shared_ptr<FakeNode>> children;
    mutable int reads = 0;
};
using Node = std::shared_ptr<FakeNode>;

class FakeElement final : public AXElement {
public:
    explicit FakeElement(Node node) : m_node(std::move(node)) {}

    std::optional<Attributes> attributes(bool withGeometry) const override {
        ++m_node->reads;
        if (m_node->readFails)
            return std::nullopt;
        Attributes a = m_node->attributes;
        if (!withGeometry) {
            a.position.reset();
            a.size.reset();
        }
        return a;
    }
    std::vector<std::unique_ptr<AXElement>> children() const override {
        std::vector<std::unique_ptr<AXElement>> out;
        for (const auto& child : m_node->children)
            out.push_back(std::make_unique<FakeElement>(child));
        return out;
    }
    std::optional<std::string> url() const override { return m_node->url; }

private:
    Node m_node;
};

Node element(std::string role, std::optional<std::string> value = std::nullopt,
             std::vector<Node> children = {}) {
    auto n = std::make_shared<FakeNode>();
    n->attributes.role = std::move(role);
    n->attributes.value = std::move(value);
    n->children = std::move(children);
    return n;
}

Node window(std::vector<Node> children, std::optional<std::string> title = "Inbox") {
    auto w = element("AXWindow", std::nullopt, std::move(children));
    w->attributes.title = std::move(title);
    return w;
}

std::vector<std::string> texts(const WindowSnapshot& s) {
    std::vector<std::string> out;
    for (const auto& n : s.nodes)
        out.push_back(n.text);
    return out;
}

WindowSnapshot read(const Node& w, AccessibilityWalkRules::Options options = {}) {
    return AccessibilityWalkRules::snapshot(FakeElement(w), options);
}

using Texts = std::vector<std::string>;

TEST(AccessibilityWalk, RecordsTextRolesInDepthFirstOrderWithDepths) {
    auto w = window({element("AXGroup", std::nullopt,
                             {element("AXHeading", "Today"), element("AXStaticText", "Standup at 10")}),
                     element("AXLink", "Open agenda"), element("AXGroup", "groups are not text")});
    auto s = read(w);
    EXPECT_EQ(s.title, "Inbox");
    EXPECT_EQ(texts(s), (Texts{"Today", "Standup at 10", "Open agenda"}));
    EXPECT_EQ(s.nodes[0].depth, 2);
    EXPECT_EQ(s.nodes[2].depth, 1);
    EXPECT_EQ(s.nodes[0].role, "AXHeading");
    EXPECT_FALSE(s.nodes[0].x);
    EXPECT_FALSE(s.truncated);
}

TEST(AccessibilityWalk, SkipsControlsAndPasswordFieldsWithEverythingInside) {
    auto secure = element("AXTextField", "hunter2", {element("AXStaticText", "hunter2 again")});
    secure->attributes.subrole = "AXSecureTextField";
    auto w = window({element("AXButton", std::nullopt, {element("AXStaticText", "Send")}),
                     element("AXMenuBar", std::nullopt, {element("AXMenuItem", "File")}),
                     element("AXStaticText", "Login"), secure, element("AXStaticText", "Forgot password?")});
    EXPECT_EQ(texts(read(w)), (Texts{"Login", "Forgot password?"}));
}

TEST(AccessibilityWalk, SkipEditableLeavesTheDraftOutButWalksItsChildren) {
    auto draft = element("AXTextArea", "Dear Ann, my draft", {element("AXLink", "attachment.pdf")});
    auto w = window({element("AXStaticText", "To: Ann"), draft, element("AXTextField", "Subject line")});
    AccessibilityWalkRules::Options options;
    options.skipEditable = true;
    EXPECT_EQ(texts(read(w, options)), (Texts{"To: Ann", "attachment.pdf"}));
    EXPECT_EQ(texts(read(w)), (Texts{"To: Ann", "Dear Ann, my draft", "attachment.pdf", "Subject line"}));
}

TEST(AccessibilityWalk, StaticTextIsALeaf) {
    auto child = element("AXStaticText", "inner");
    auto w = window({element("AXStaticText", "outer", {child})});
    EXPECT_EQ(texts(read(w)), (Texts{"outer"}));
    EXPECT_EQ(child->reads, 0) << "children of static text are not visited";
}

TEST(AccessibilityWalk, TextFallsBackFromValueToTitleToDescription) {
    auto titled = element("AXCell", "");
    titled->attributes.title = "Title wins over an empty value";
    auto described = element("AXCell");
    described->attributes.title = "";
    described->attributes.description = "Description last";
    auto nothing = element("AXCell", "");
    auto w = window({titled, described, nothing});
    EXPECT_EQ(texts(read(w)), (Texts{"Title wins over an empty value", "Description last"}));
}

TEST(AccessibilityWalk, CutsTextTo4000Characters) {
    std::string longText;
    for (int i = 0; i < 4100; ++i)
        longText += "\xC3\xA9"; // é, two bytes, one character
    auto s = read(window({element("AXStaticText", longText)}));
    EXPECT_EQ(s.nodes.at(0).text.size(), 8000u);
}

TEST(AccessibilityWalk, AFailedReadSkipsThatElementAndItsSubtree) {
    auto broken = element("AXGroup", std::nullopt, {element("AXStaticText", "hidden")});
    broken->readFails = true;
    auto w = window({broken, element("AXStaticText", "after")});
    EXPECT_EQ(texts(read(w)), (Texts{"after"}));
}

TEST(AccessibilityWalk, StopsBelowTheDepthLimit) {
    // Groups at depths 1 to 44, each holding a text one level deeper.
    Node chain = element("AXStaticText", "depth 45, the end");
    for (int depth = 44; depth >= 1; --depth)
        chain = element("AXGroup", std::nullopt,
                        {element("AXStaticText", "depth " + std::to_string(depth + 1)), chain});
    auto s = read(window({chain}));
    ASSERT_FALSE(s.nodes.empty());
    EXPECT_EQ(s.nodes.back().text, "depth 40");
    EXPECT_EQ(s.nodes.back().depth, 40);
    EXPECT_TRUE(s.truncated);
}

TEST(AccessibilityWalk, VisitsAtMostMaxNodesElementsCountingTheWindow) {
    std::vector<Node> children;
    for (int i = 1; i <= 2500; ++i)
        children.push_back(element("AXStaticText", "line " + std::to_string(i)));
    auto s = read(window(children));
    EXPECT_EQ(s.nodes.size(), 1999u) << "the window is the first of 2000 visited elements";
    EXPECT_EQ(s.nodes.back().text, "line 1999");
    EXPECT_TRUE(s.truncated);

    auto small = window({element("AXStaticText", "a"), element("AXStaticText", "b")});
    AccessibilityWalkRules::Options options;
    options.maxNodes = 3;
    EXPECT_FALSE(read(small, options).truncated) << "exactly the limit is not cut short";
}

TEST(AccessibilityWalk, StopsAtTheDeadline) {
    std::vector<Node> children;
    for (int i = 0; i < 10; ++i)
        children.push_back(element("AXStaticText", "line " + std::to_string(i)));
    // Each look at the clock moves it on by 100 ms; the budget is 350 ms.
    auto t = std::chrono::steady_clock::time_point{};
    AccessibilityWalkRules::Options options;
    options.budget = std::chrono::milliseconds(350);
    options.now = [&t] {
        auto now = t;
        t += std::chrono::milliseconds(100);
        return now;
    };
    auto s = read(window(children), options);
    EXPECT_EQ(texts(s), (Texts{"line 0", "line 1"})) << "the window and two lines fit in the budget";
    EXPECT_TRUE(s.truncated);
}

TEST(AccessibilityWalk, UntitledWindowAndTheFirstWebAreasAddress) {
    auto first = element("AXWebArea", std::nullopt, {element("AXStaticText", "page")});
    first->url = "https://example.com/a";
    auto noUrl = element("AXWebArea");
    auto second = element("AXWebArea");
    second->url = "https://example.com/b";
    auto s = read(window({noUrl, first, second}, std::nullopt));
    EXPECT_EQ(s.title, "");
    EXPECT_EQ(s.url, "https://example.com/a");
}

TEST(AccessibilityWalk, GeometryGivesFractionsOfTheWindowWidth) {
    auto bubble = element("AXStaticText", "see you at 5");
    bubble->attributes.position = AXElement::Point{700, 300};
    bubble->attributes.size = AXElement::Size{500, 40};
    auto noGeometry = element("AXStaticText", "no frame");
    auto w = window({bubble, noGeometry});
    w->attributes.position = AXElement::Point{100, 50};
    w->attributes.size = AXElement::Size{1000, 800};

    AccessibilityWalkRules::Options options;
    options.withGeometry = true;
    auto s = read(w, options);
    ASSERT_EQ(s.nodes.size(), 2u);
    EXPECT_DOUBLE_EQ(*s.nodes[0].x, 0.6);
    EXPECT_DOUBLE_EQ(*s.nodes[0].width, 0.5);
    EXPECT_FALSE(s.nodes[1].x);

    EXPECT_FALSE(read(w).nodes[0].x) << "geometry only when asked for";

    w->attributes.size.reset();
    EXPECT_FALSE(read(w, options).nodes[0].x) << "no window size, no fractions";
}

} // namespace
