#include "KivroCore/Agents/AgentLine.h"

#include <gtest/gtest.h>

using namespace kivro;

TEST(AgentLine, SplitsAtTheFirstTabAfterTheName) {
    struct Case {
        std::string_view line;
        std::optional<std::pair<std::string_view, std::string_view>> parts;
    };
    const Case cases[] = {
        {"claude\t{}", std::pair{"claude", "{}"}},
        {"\t\tgrok\t{\"a\":\"\t\"}", std::pair{"grok", "{\"a\":\"\t\"}"}},
        {"claude {}", std::nullopt},
        {"claude\t", std::nullopt},
        {"\t\t", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto got = AgentLine::split(c.line);
        ASSERT_EQ(got.has_value(), c.parts.has_value()) << c.line;
        if (got) {
            EXPECT_EQ(got->name, c.parts->first);
            EXPECT_EQ(got->body, c.parts->second);
        }
    }
}
