#include "KivroCore/Agents/AgentEvent.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using namespace kivro;
using Source = AgentEvent::Source;
using K = AgentEvent::Kind;

namespace {

struct ParseCase {
    const char* name;
    Source claimed;
    const char* json;
    std::optional<AgentEvent> expected;
};

void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << c.name;
}

class AgentEventParse : public ::testing::TestWithParam<ParseCase> {};

AgentEvent event(Source source, std::string id, std::optional<std::string> cwd, K kind,
                 std::optional<std::string> mode = std::nullopt) {
    return AgentEvent{source, std::move(id), std::move(cwd), std::move(kind), std::move(mode)};
}

} // namespace

namespace kivro {
void PrintTo(const AgentEvent& e, std::ostream* os) {
    *os << toString(e.source) << " id=" << e.sessionID << " cwd=" << e.cwd.value_or("-") << " kind#"
        << e.kind.value.index() << " mode=" << e.permissionMode.value_or("-");
}
} // namespace kivro

TEST_P(AgentEventParse, ReadsHookJSON) {
    auto parsed = AgentEvent::parse(GetParam().claimed, GetParam().json);
    EXPECT_EQ(parsed, GetParam().expected) << GetParam().json;
}

INSTANTIATE_TEST_SUITE_P(
    Lines, AgentEventParse,
    ::testing::Values(
        ParseCase{"claude_pre_tool_use", Source::claude,
                  R"({"hook_event_name":"PreToolUse","session_id":"s1","cwd":"/w/app","tool_name":"Bash"})",
                  event(Source::claude, "s1", "/w/app", K{K::ToolUse{"Bash"}})},
        ParseCase{
            "snake_case_name", Source::claude,
            R"({"hook_event_name":"_pre__tool_use","session_id":"s1","cwd":"/w/app","tool_name":"Bash"})",
            event(Source::claude, "s1", "/w/app", K{K::ToolUse{"Bash"}})},
        ParseCase{"lower_case_stop_dropped", Source::claude, R"({"hookEventName":"stop"})", std::nullopt},
        ParseCase{"tool_default", Source::claude, R"({"hook_event_name":"PreToolUse","session_id":"s"})",
                  event(Source::claude, "s", std::nullopt, K{K::ToolUse{"tool"}})},
        ParseCase{"permission_tool_default", Source::claude,
                  R"({"hook_event_name":"PermissionRequest","session_id":"s","permission_mode":"default"})",
                  event(Source::claude, "s", std::nullopt, K{K::PermissionRequest{"a tool", std::nullopt}},
                        "default")},
        ParseCase{
            "first_tool_input_key_wins", Source::claude,
            R"({"hook_event_name":"PermissionRequest","session_id":"s","tool_name":"Bash","tool_input":null,"toolInput":{"command":"ls"}})",
            event(Source::claude, "s", std::nullopt, K{K::PermissionRequest{"Bash", std::nullopt}})},
        ParseCase{
            "detail_skips_empty_command", Source::claude,
            R"({"hook_event_name":"PermissionRequest","session_id":"s","tool_name":"Task","tool_input":{"command":"","description":"Look around"}})",
            event(Source::claude, "s", std::nullopt, K{K::PermissionRequest{"Task", "Look around"}})},
        ParseCase{"notification_unknown_type", Source::claude,
                  R"({"hook_event_name":"Notification","session_id":"s","notification_type":"idle_prompt"})",
                  std::nullopt},
        ParseCase{"notification_without_type", Source::claude,
                  R"({"hook_event_name":"Notification","session_id":"s"})", std::nullopt},
        ParseCase{
            "notification_permission", Source::claude,
            R"({"hook_event_name":"Notification","session_id":"s","notification_type":"permission_prompt"})",
            event(Source::claude, "s", std::nullopt, K{K::NeedsInput{"Needs your permission"}})},
        ParseCase{
            "notification_question", Source::claude,
            R"({"hook_event_name":"Notification","session_id":"s","notificationType":"agent_needs_input"})",
            event(Source::claude, "s", std::nullopt, K{K::NeedsInput{"Has a question"}})},
        ParseCase{"subagent_dropped", Source::claude,
                  R"({"hook_event_name":"Stop","session_id":"s","subagent_type":"explore"})", std::nullopt},
        ParseCase{"empty_subagent_kept", Source::claude,
                  R"({"hook_event_name":"Stop","session_id":"s","subagent_type":""})",
                  event(Source::claude, "s", std::nullopt, K{K::TurnDone{std::nullopt}})},
        ParseCase{"missing_id_uses_claimed_source", Source::codex, R"({"hookEventName":"SessionStart"})",
                  event(Source::grok, "codex", std::nullopt, K{K::SessionStart{}})},
        ParseCase{"codex_legacy_notify", Source::codex,
                  R"({"type":"agent-turn-complete","last-assistant-message":"All done"})",
                  event(Source::codex, "codex:default", std::nullopt, K{K::TurnDone{"All done"}})},
        ParseCase{"codex_legacy_with_cwd", Source::codex,
                  R"({"type":"agent-turn-complete","cwd":"/Kivro test"})",
                  event(Source::codex, "codex:/Kivro test", "/Kivro test", K{K::TurnDone{std::nullopt}})},
        ParseCase{"legacy_form_only_from_codex", Source::claude,
                  R"({"type":"agent-turn-complete","last-assistant-message":"All done"})", std::nullopt},
        ParseCase{"grok_stop_other_reason", Source::grok,
                  R"({"hook_event_name":"Stop","session_id":"g","reason":"user_quit"})",
                  event(Source::grok, "g", std::nullopt, K{K::SessionEnd{}})},
        ParseCase{
            "grok_stop_end_turn", Source::grok,
            R"({"hook_event_name":"Stop","session_id":"g","reason":"end_turn","lastAssistantMessage":"hi"})",
            event(Source::grok, "g", std::nullopt, K{K::TurnDone{"hi"}})},
        ParseCase{"grok_stop_empty_reason", Source::grok,
                  R"({"hook_event_name":"Stop","session_id":"g","reason":""})",
                  event(Source::grok, "g", std::nullopt, K{K::TurnDone{std::nullopt}})},
        ParseCase{
            "claude_with_camel_key_is_grok", Source::claude,
            R"({"hookEventName":"stop","hook_event_name":"Stop","sessionId":"test-grok","cwd":"/Kivro test","reason":"end_turn","lastAssistantMessage":"Hello from Kivro"})",
            event(Source::grok, "test-grok", "/Kivro test", K{K::TurnDone{"Hello from Kivro"}})},
        ParseCase{"stop_failure", Source::opencode, R"({"hook_event_name":"StopFailure","session_id":"o"})",
                  event(Source::opencode, "o", std::nullopt, K{K::TurnAborted{}})},
        ParseCase{"post_tool_and_mode", Source::claude,
                  R"({"hook_event_name":"PostToolUse","session_id":"s","permissionMode":"plan"})",
                  event(Source::claude, "s", std::nullopt, K{K::ToolFinished{}}, "plan")},
        ParseCase{"unknown_event", Source::claude, R"({"hook_event_name":"PreCompact","session_id":"s"})",
                  std::nullopt},
        ParseCase{"invalid_json", Source::claude, R"({"hook_event_name":)", std::nullopt},
        ParseCase{"top_level_array", Source::claude, R"([{"hook_event_name":"Stop"}])", std::nullopt},
        ParseCase{"nameless_object", Source::claude, R"({"session_id":"s"})", std::nullopt}));

TEST(AgentEvent, DetailIsCutToThreeHundredCharacters) {
    nlohmann::json input{{"command", std::string(500, 'x')}};
    EXPECT_EQ(AgentEvent::detail(&input), std::string(300, 'x'));
    nlohmann::json wide{{"file_path", std::string(400, '\0') + "x"}};
    wide["file_path"] = [] {
        std::string s;
        for (int i = 0; i < 310; ++i)
            s += "é";
        return s;
    }();
    auto cut = AgentEvent::detail(&wide);
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->size(), 600u); // 300 characters of two bytes each
    nlohmann::json notObject = "ls";
    EXPECT_FALSE(AgentEvent::detail(&notObject));
    EXPECT_FALSE(AgentEvent::detail(nullptr));
}

TEST(AgentEvent, WantsApprovalUnlessTheModeIsAutomatic) {
    AgentEvent e{Source::claude, "s", std::nullopt, K{K::PermissionRequest{"Bash", std::nullopt}},
                 std::nullopt};
    EXPECT_TRUE(e.wantsApproval());
    for (const char* mode : {"bypassPermissions", "DONTASK", "never", "Full-Access", "danger-full-access"}) {
        e.permissionMode = mode;
        EXPECT_FALSE(e.wantsApproval()) << mode;
    }
    e.permissionMode = "default";
    EXPECT_TRUE(e.wantsApproval());
}

TEST(AgentEvent, SourcesHaveRawValuesAndDisplayNames) {
    EXPECT_EQ(agentSourceFromString("opencode"), Source::opencode);
    EXPECT_FALSE(agentSourceFromString("Claude"));
    EXPECT_FALSE(agentSourceFromString("mcp"));
    EXPECT_EQ(displayName(Source::claude), "Claude Code");
    EXPECT_EQ(toString(Source::grok), "grok");
    EXPECT_EQ(AgentEvent::hookEventName("session_end"), "SessionEnd");
    EXPECT_EQ(AgentEvent::hookEventName(""), std::nullopt);
    EXPECT_EQ(AgentEvent::hookEventName("Stop"), "Stop");
}
