#include "KivroCore/Memory/Capture/AXNode.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using kivro::AXNode;
using nlohmann::json;

namespace {

TEST(AXNode, JsonKeysAndOptionalFields) {
    AXNode bare{"AXStaticText", std::nullopt, "hello", 2, std::nullopt, std::nullopt};
    EXPECT_EQ(json(bare), json::parse(R"({"role":"AXStaticText","text":"hello","depth":2})"));
    AXNode full{"AXTextArea", "AXSearchField", "query", 7, 0.25, 0.5};
    EXPECT_EQ(
        json(full),
        json::parse(
            R"({"role":"AXTextArea","subrole":"AXSearchField","text":"query","depth":7,"x":0.25,"width":0.5})"));
    EXPECT_EQ(json(full).get<AXNode>(), full);
    EXPECT_EQ(json(bare).get<AXNode>(), bare);
    EXPECT_EQ(json::parse(R"({"role":"AXCell","text":"t","depth":1,"extra":true,"x":null})").get<AXNode>(),
              (AXNode{"AXCell", std::nullopt, "t", 1, std::nullopt, std::nullopt}))
        << "unknown keys are ignored";
}

TEST(AXNode, RejectsMissingOrMistypedFields) {
    for (const char* bad :
         {R"({"text":"t","depth":1})", R"({"role":"AXCell","depth":1})", R"({"role":"AXCell","text":"t"})",
          R"({"role":"AXCell","text":"t","depth":1.5})", R"({"role":"AXCell","text":"t","depth":"1"})",
          R"({"role":"AXCell","text":"t","depth":1,"x":"left"})", R"([])"})
        EXPECT_THROW(json::parse(bad).get<AXNode>(), json::exception) << bad;
}

} // namespace
