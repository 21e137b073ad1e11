#include "KivroCore/Agents/AgentLine.h"

#include <gtest/gtest.h>

#include <string>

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

namespace {
std::string nested(std::size_t levels, std::string_view inside = "0") {
    return std::string(levels, '[') + std::string(inside) + std::string(levels, ']');
}
} // namespace

TEST(AgentRequest, ReadsAgentLinesAsEventsAndKeepsOtherKindsBodies) {
    struct Case {
        std::string line;
        bool read;
        bool event;
        bool wantsReply;
    };
    const std::string stop = R"({"hook_event_name":"Stop","session_id":"s"})";
    const std::string ask = R"({"hook_event_name":"PermissionRequest","session_id":"s","tool_name":"Bash"})";
    const std::string askAuto =
        R"({"hook_event_name":"PermissionRequest","session_id":"s","permission_mode":"bypassPermissions"})";
    const Case cases[] = {
        {"claude\t" + stop, true, true, false},
        {"claude\t" + ask, true, true, true},
        {"codex\t" + askAuto, true, true, false},
        {"mcp\t{\"tool\":\"get_clipboard\"}", true, false, true},
        {"mcp\tnot even JSON", true, false, true},
        {"claude\tnot JSON", false, false, false},
        {"claude\t{\"hook_event_name\":\"SubagentStop\"}", false, false, false},
        {"no tab", false, false, false},
    };
    for (const Case& c : cases) {
        const auto request = AgentRequest::read(c.line);
        ASSERT_EQ(request.has_value(), c.read) << c.line;
        if (!request)
            continue;
        EXPECT_EQ(request->event.has_value(), c.event) << c.line;
        EXPECT_EQ(request->wantsReply(), c.wantsReply) << c.line;
        if (!c.event)
            EXPECT_EQ(request->body, c.line.substr(4));
    }
}

// A runaway hook's line is dropped before it is parsed: nesting as deep as kivro-mcp allows, and
// a bounded count of values, whatever the line's size.
TEST(AgentRequest, DropsLinesNestedTooDeepOrHoldingTooManyValues) {
    const std::string prefix = R"(claude	{"hook_event_name":"Stop","session_id":"s","x":)";
    struct Case {
        std::string line;
        bool read;
        bool tooLarge;
    };
    std::string manyValues = "[0";
    for (std::size_t i = 0; i < AgentEvent::maxValues; ++i)
        manyValues += ",0";
    manyValues += "]";
    const Case cases[] = {
        {prefix + nested(AgentEvent::maxDepth - 1) + "}", true, false},
        {prefix + nested(AgentEvent::maxDepth) + "}", false, true},
        {"claude\t" + std::string(3'000'000, '['), false, true},
        {prefix + manyValues + "}", false, true},
        // Brackets and commas inside a string cost nothing.
        {prefix + "\"" + std::string(100'000, '[') + std::string(200'000, ',') + "\"}", true, false},
    };
    for (const Case& c : cases) {
        bool tooLarge = false;
        const auto request = AgentRequest::read(c.line, &tooLarge);
        EXPECT_EQ(request.has_value(), c.read) << c.line.substr(0, 80);
        EXPECT_EQ(tooLarge, c.tooLarge) << c.line.substr(0, 80);
    }
}

// What an event keeps is small however much its hook sent: the last message is cut to what the
// notch shows, paths and names to a path's longest.
TEST(AgentRequest, KeepsBoundedTextsOfAnEvent) {
    const std::string huge(1'000'000, 'x');
    const std::string wide = "\xC3\xA9"; // two bytes a character
    std::string cwd = "/";
    for (int i = 0; i < 3000; ++i)
        cwd += wide;
    const auto request =
        AgentRequest::read(R"(claude	{"hook_event_name":"Stop","session_id":")" + huge + R"(","cwd":")" +
                           cwd + R"(","last_assistant_message":")" + huge + "\"}");
    ASSERT_TRUE(request && request->event);
    const AgentEvent& event = *request->event;
    EXPECT_EQ(event.sessionID.size(), AgentEvent::maxTextBytes);
    ASSERT_TRUE(event.cwd);
    EXPECT_EQ(event.cwd->size(), AgentEvent::maxTextBytes - 1); // cut at a character's end
    const auto* done = event.kind.as<AgentEvent::Kind::TurnDone>();
    ASSERT_TRUE(done && done->message);
    EXPECT_EQ(done->message->size(), AgentEvent::maxMessageCharacters);
    EXPECT_LT(request->cost(), 16'384u);
}
