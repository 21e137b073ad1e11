#include "KivroCore/MCP/MCPTools.h"

#include <gtest/gtest.h>

using namespace kivro;
using Json = nlohmann::json;

namespace {
Json definition(const std::string& name) {
    for (const Json& d : MCPTools::definitions())
        if (d["name"] == name)
            return d;
    return nullptr;
}
} // namespace

TEST(MCPCatalogue, TenToolsInTheirOrderWithTheirShapes) {
    Json list = MCPTools::definitions();
    std::vector<std::string> names;
    for (const Json& d : list) {
        names.push_back(d["name"]);
        EXPECT_EQ(d.size(), 5u) << d["name"];
        EXPECT_EQ(d["annotations"]["title"], d["title"]);
        EXPECT_EQ(d["inputSchema"]["additionalProperties"], false);
        EXPECT_EQ(d["annotations"]["openWorldHint"], false);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"search_memory", "get_day", "list_todos", "who_is",
                                               "get_person", "get_project", "recent_activity",
                                               "get_clipboard", "add_reminder", "mark_todo_done"}));
    for (const char* free : {"list_todos", "recent_activity", "get_clipboard"})
        EXPECT_FALSE(definition(free)["inputSchema"].contains("required")) << free;
    EXPECT_EQ(definition("add_reminder")["inputSchema"]["required"], Json{"text"});
    EXPECT_EQ(definition("add_reminder")["annotations"]["destructiveHint"], false);
    EXPECT_EQ(definition("add_reminder")["annotations"]["readOnlyHint"], false);
    EXPECT_FALSE(definition("who_is")["annotations"].contains("destructiveHint"));
    EXPECT_EQ(definition("search_memory")["inputSchema"]["properties"]["limit"],
              (Json{{"type", "integer"},
                    {"description", "How many results (default 10)."},
                    {"minimum", 1},
                    {"maximum", 50},
                    {"default", 10}}));
    EXPECT_EQ(definition("get_person")["inputSchema"]["properties"]["id"]["maximum"], 2147483647);
    EXPECT_EQ(definition("list_todos")["inputSchema"]["properties"]["status"]["default"], "open");
}

struct ValidateCase {
    const char* name;
    const char* tool;
    Json arguments;
    std::optional<std::string> problem;
};

void PrintTo(const ValidateCase& c, std::ostream* os) {
    *os << c.name;
}

class MCPValidate : public ::testing::TestWithParam<ValidateCase> {};

TEST_P(MCPValidate, ReportsTheFirstProblem) {
    EXPECT_EQ(MCPTools::validate(GetParam().arguments, definition(GetParam().tool)), GetParam().problem);
}

INSTANTIATE_TEST_SUITE_P(
    Calls, MCPValidate,
    ::testing::Values(
        ValidateCase{"sorted_names_app_before_foo",
                     "search_memory",
                     {{"query", "x"}, {"app", 3}, {"foo", 1}},
                     "\"app\" must be a string."},
        ValidateCase{"unknown_argument",
                     "search_memory",
                     {{"query", "x"}, {"foo", 1}},
                     "Unknown argument \"foo\". This tool takes: app, limit, person, query, since, until."},
        ValidateCase{
            "numeric_string_limit", "search_memory", {{"query", "x"}, {"limit", "12"}}, std::nullopt},
        ValidateCase{"fraction_limit",
                     "search_memory",
                     {{"query", "x"}, {"limit", 2.5}},
                     "\"limit\" must be a whole number."},
        ValidateCase{"whole_float_limit", "search_memory", {{"query", "x"}, {"limit", 2.0}}, std::nullopt},
        ValidateCase{"boolean_limit",
                     "search_memory",
                     {{"query", "x"}, {"limit", true}},
                     "\"limit\" must be a whole number."},
        ValidateCase{"zero_limit_passes", "search_memory", {{"query", "x"}, {"limit", 0}}, std::nullopt},
        ValidateCase{
            "enum_case_matters",
            "list_todos",
            {{"status", "Open"}},
            "\"status\" must be one of: open, done, all, suggested, confirmed, maybe, snoozed, dismissed."},
        ValidateCase{
            "enum_refuses_auto_done",
            "list_todos",
            {{"status", "auto_done"}},
            "\"status\" must be one of: open, done, all, suggested, confirmed, maybe, snoozed, dismissed."},
        ValidateCase{"blank_required", "get_day", {{"date", "   "}}, "Missing \"date\"."},
        ValidateCase{"missing_required", "get_day", Json::object(), "Missing \"date\"."},
        ValidateCase{"number_for_string", "get_day", {{"date", 5}}, "\"date\" must be a string."},
        ValidateCase{"id_with_line_break", "get_person", {{"id", " 7\n"}}, "\"id\" must be a whole number."},
        ValidateCase{"id_with_spaces", "get_person", {{"id", " 7 "}}, std::nullopt},
        ValidateCase{"nothing_required", "recent_activity", Json::object(), std::nullopt},
        ValidateCase{"huge_number", "get_person", {{"id", 1e15}}, "\"id\" must be a whole number."},
        ValidateCase{"null_value", "get_person", {{"id", nullptr}}, "\"id\" must be a whole number."},
        ValidateCase{"object_value", "who_is", {{"name", {{"a", 1}}}}, "\"name\" must be a string."}));

TEST(MCPArgs, ReadTextAndWholeNumbers) {
    Json arguments = {{"text", "  hello \n"}, {"blank", " \t"}, {"number", 3}};
    MCPTools::Args args(arguments);
    EXPECT_EQ(args.string("text"), "hello");
    EXPECT_EQ(args.string("blank"), std::nullopt);
    EXPECT_EQ(args.string("number"), std::nullopt);
    EXPECT_EQ(args.string("missing"), std::nullopt);
    auto integer = [](Json value) { return MCPTools::Args::integer(&value); };
    EXPECT_EQ(integer(7), 7);
    EXPECT_EQ(integer(7.0), 7);
    EXPECT_EQ(integer(-3), -3);
    EXPECT_EQ(integer(999999999999999), 999999999999999);
    EXPECT_EQ(integer(1000000000000000), std::nullopt);
    EXPECT_EQ(integer(" 12 "), 12);
    EXPECT_EQ(integer("+12"), 12);
    EXPECT_EQ(integer("-12"), -12);
    EXPECT_EQ(integer("+-12"), std::nullopt);
    EXPECT_EQ(integer("1.0"), std::nullopt);
    EXPECT_EQ(integer(""), std::nullopt);
    EXPECT_EQ(integer("12a"), std::nullopt);
    EXPECT_EQ(integer("99999999999999999999"), std::nullopt);
    EXPECT_EQ(integer("-9223372036854775808"), INT64_MIN);
    EXPECT_EQ(integer(Json::array()), std::nullopt);
    EXPECT_EQ(MCPTools::Args::integer(nullptr), std::nullopt);
}
