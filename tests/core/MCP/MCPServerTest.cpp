#include "KivroCore/MCP/MCPServer.h"

#include <gtest/gtest.h>

#include <random>

using namespace kivro;
using Json = nlohmann::json;

namespace {

class Server {
public:
    Server()
        : server("1.2.3",
                 std::make_shared<MCPTools>([] { return std::shared_ptr<MemoryStore>(); }, nullptr,
                                            [] { return dates::fromUnixSeconds(1'800'000'000); },
                                            Calendar("UTC")),
                 [this](const std::string& tool) { calls.push_back(tool); }) {}

    std::optional<Json> reply(const std::string& line) {
        auto text = server.handle(line);
        if (!text)
            return std::nullopt;
        EXPECT_EQ(text->find('\n'), std::string::npos);
        return Json::parse(*text);
    }

    MCPServer server;
    std::vector<std::string> calls;
};

std::string request(const std::string& method, Json params = nullptr, Json id = 1) {
    Json message = {{"jsonrpc", "2.0"}, {"id", id}, {"method", method}};
    if (!params.is_null())
        message["params"] = params;
    return message.dump();
}

Json meta(const std::string& version) {
    return {{"_meta", {{"io.modelcontextprotocol/protocolVersion", version}}}};
}

// "[item,item,…]" with `count` items.
std::string list(std::size_t count, std::string_view item) {
    std::string text = "[";
    for (std::size_t i = 0; i < count; ++i)
        (text += i ? "," : "") += item;
    return text + "]";
}

} // namespace

struct ErrorCase {
    const char* name;
    std::string line;
    int code;
    std::string message;
    Json id;
};

void PrintTo(const ErrorCase& c, std::ostream* os) {
    *os << c.name;
}

class MCPServerErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(MCPServerErrors, AnswerWithTheJsonRpcError) {
    Server s;
    auto reply = s.reply(GetParam().line);
    ASSERT_TRUE(reply);
    EXPECT_EQ((*reply)["jsonrpc"], "2.0");
    EXPECT_EQ((*reply)["id"], GetParam().id);
    EXPECT_EQ((*reply)["error"]["code"], GetParam().code);
    EXPECT_EQ((*reply)["error"]["message"], GetParam().message);
    EXPECT_FALSE(reply->contains("result"));
    EXPECT_TRUE(s.calls.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Lines, MCPServerErrors,
    ::testing::Values(
        ErrorCase{"not_json", "{nope", -32700, "Parse error", nullptr},
        ErrorCase{"bare_number", "42", -32700, "Parse error", nullptr},
        ErrorCase{"bare_string", "\"ping\"", -32700, "Parse error", nullptr},
        ErrorCase{"invalid_utf8", "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"ping\",\"x\":\"\xff\xfe\"}",
                  -32700, "Parse error", nullptr},
        ErrorCase{"too_deep", std::string(100'000, '[') + std::string(100'000, ']'), -32700,
                  "Parse error: a message may nest at most 64 levels.", nullptr},
        ErrorCase{"too_many_values", list(5'001, "{}"), -32700,
                  "Parse error: a message may hold at most 10000 values.", nullptr},
        ErrorCase{"too_many_values_in_a_request",
                  R"({"jsonrpc":"2.0","id":1,"method":"ping","params":{"n":)" + list(10'000, "0") + "}}",
                  -32700, "Parse error: a message may hold at most 10000 values.", nullptr},
        ErrorCase{"empty_batch", "[]", -32600, "Empty batch", nullptr},
        ErrorCase{"no_method", R"({"jsonrpc":"2.0","id":7})", -32600, "Invalid request", 7},
        ErrorCase{"method_not_text", R"({"jsonrpc":"2.0","id":"a","method":5})", -32600, "Invalid request",
                  "a"},
        ErrorCase{"object_id", R"({"jsonrpc":"2.0","id":{"a":1},"method":"ping"})", -32600, "Invalid request",
                  nullptr},
        ErrorCase{"array_id", R"({"jsonrpc":"2.0","id":[1],"method":"tools/list"})", -32600,
                  "Invalid request", nullptr},
        ErrorCase{"boolean_id", R"({"jsonrpc":"2.0","id":true,"method":"ping"})", -32600, "Invalid request",
                  nullptr},
        ErrorCase{"object_id_without_method", R"({"jsonrpc":"2.0","id":{"a":1}})", -32600, "Invalid request",
                  nullptr},
        ErrorCase{"old_jsonrpc", R"({"jsonrpc":"1.0","id":1,"method":"ping"})", -32600,
                  "jsonrpc must be \"2.0\"", 1},
        ErrorCase{"jsonrpc_number", R"({"jsonrpc":2.0,"id":1,"method":"ping"})", -32600,
                  "jsonrpc must be \"2.0\"", 1},
        ErrorCase{"unknown_method", request("resources/list"), -32601, "Method not found: resources/list", 1},
        ErrorCase{"unknown_method_case", request("Ping"), -32601, "Method not found: Ping", 1},
        ErrorCase{"missing_tool_name", request("tools/call", Json::object()), -32602, "Missing tool name", 1},
        ErrorCase{"null_arguments", request("tools/call", {{"name", "get_day"}, {"arguments", nullptr}}),
                  -32602, "arguments must be an object", 1},
        ErrorCase{"array_arguments",
                  request("tools/call", {{"name", "get_day"}, {"arguments", Json::array()}}), -32602,
                  "arguments must be an object", 1},
        ErrorCase{"unknown_tool", request("tools/call", {{"name", "search_memori"}}), -32602,
                  "Unknown tool: search_memori", 1}));

TEST(MCPServer, PingRepliesWithTheExactLine) {
    Server s;
    EXPECT_EQ(s.server.handle(R"({"jsonrpc":"2.0","id":1,"method":"ping"})"),
              R"({"id":1,"jsonrpc":"2.0","result":{}})");
    EXPECT_EQ(s.server.handle("[]"),
              R"({"error":{"code":-32600,"message":"Empty batch"},"id":null,"jsonrpc":"2.0"})");
}

TEST(MCPServer, SaysNothingForBlankLinesNotificationsAndResponses) {
    Server s;
    for (const char* line :
         {"", "    ", "\t\r\n", R"({"jsonrpc":"2.0","method":"notifications/initialized"})",
          R"({"jsonrpc":"1.0","method":"ping"})", R"({"jsonrpc":"2.0","id":3,"result":{}})",
          R"({"jsonrpc":"2.0","id":3,"error":{"code":1}})",
          R"([{"jsonrpc":"2.0","method":"a"},{"jsonrpc":"2.0","method":"b"}])"})
        EXPECT_EQ(s.server.handle(line), std::nullopt) << line;
}

// Text, numbers and null: the ids JSON-RPC allows (others are invalid requests, above).
TEST(MCPServer, EchoesAnyIdAsSent) {
    Server s;
    for (Json id : {Json(nullptr), Json("abc"), Json(-5), Json(2.5), Json(18446744073709551615u)}) {
        auto reply = s.reply(request("ping", nullptr, id));
        ASSERT_TRUE(reply);
        EXPECT_EQ((*reply)["id"], id);
    }
}

TEST(MCPServer, AnswersBatchesElementByElement) {
    Server s;
    std::string batch = "[1," + request("ping", nullptr, 1) + R"(,{"jsonrpc":"2.0","method":"x"},)" +
                        request("nope", nullptr, 2) + "]";
    auto reply = s.reply(batch);
    ASSERT_TRUE(reply && reply->is_array());
    ASSERT_EQ(reply->size(), 3u);
    EXPECT_EQ((*reply)[0]["error"]["message"], "Invalid request");
    EXPECT_EQ((*reply)[0]["id"], nullptr);
    EXPECT_EQ((*reply)[1]["result"], Json::object());
    EXPECT_EQ((*reply)[2]["error"]["code"], -32601);
}

TEST(MCPServer, InitializeNegotiatesTheVersion) {
    Server s;
    auto version = [&](Json params) {
        return (*s.reply(request("initialize", params)))["result"]["protocolVersion"];
    };
    EXPECT_EQ(version({{"protocolVersion", "2024-11-05"}}), "2024-11-05");
    EXPECT_EQ(version({{"protocolVersion", "2026-07-28"}}), "2025-11-25");
    EXPECT_EQ(version({{"protocolVersion", "1999-01-01"}}), "2025-11-25");
    EXPECT_EQ(version(Json::object()), "2025-11-25");
    auto result = (*s.reply(request("initialize", {{"protocolVersion", "2025-06-18"}})))["result"];
    EXPECT_EQ(result["serverInfo"], (Json{{"name", "kivro"}, {"title", "Kivro"}, {"version", "1.2.3"}}));
    EXPECT_EQ(result["capabilities"], (Json{{"tools", {{"listChanged", false}}}}));
    EXPECT_EQ(result["instructions"], MCPServer::instructions);
    EXPECT_FALSE(result.contains("resultType"));
    auto modern = (*s.reply(request("initialize", meta("2026-07-28"))))["result"];
    EXPECT_EQ(modern["resultType"], "complete");
    EXPECT_EQ(modern["_meta"]["io.modelcontextprotocol/serverInfo"]["name"], "kivro");
    auto unknownMeta = s.reply(request("initialize", meta("2000-01-01")));
    EXPECT_TRUE((*unknownMeta).contains("result"));
    EXPECT_FALSE((*unknownMeta)["result"].contains("resultType"));
}

TEST(MCPServer, InstructionsAreTheFixedText) {
    EXPECT_EQ(MCPServer::instructions.size(), 525u); // "computer" in place of "Mac"
    EXPECT_NE(MCPServer::instructions.find("\"App \u00B7 chat or site \u00B7 time\""), std::string::npos);
}

TEST(MCPServer, ModernRequestsGetCachingHintsAndMetadata) {
    Server s;
    auto legacy = (*s.reply(request("tools/list", meta("2025-06-18"))))["result"];
    EXPECT_EQ(legacy["tools"].size(), 10u);
    for (const char* key : {"ttlMs", "cacheScope", "resultType", "_meta"})
        EXPECT_FALSE(legacy.contains(key)) << key;
    auto modern = (*s.reply(request("tools/list", meta("2026-07-28"))))["result"];
    EXPECT_EQ(modern["ttlMs"], 3600000);
    EXPECT_EQ(modern["cacheScope"], "private");
    EXPECT_EQ(modern["resultType"], "complete");
    auto discover = (*s.reply(request("server/discover")))["result"];
    EXPECT_EQ(discover["supportedVersions"],
              (Json{"2026-07-28", "2025-11-25", "2025-06-18", "2025-03-26", "2024-11-05"}));
    EXPECT_EQ(discover["resultType"], "complete");
    EXPECT_EQ(discover["_meta"]["io.modelcontextprotocol/serverInfo"]["version"], "1.2.3");
}

TEST(MCPServer, UnsupportedVersionsAreRefusedBeforeTheMethodIsLookedUp) {
    Server s;
    for (const char* method : {"ping", "no/such/method", "tools/call"}) {
        auto reply = *s.reply(request(method, meta("2024-01-01")));
        EXPECT_EQ(reply["error"]["code"], -32022) << method;
        EXPECT_EQ(reply["error"]["message"], "Unsupported protocol version");
        EXPECT_EQ(reply["error"]["data"],
                  (Json{{"supported", {"2026-07-28", "2025-11-25", "2025-06-18", "2025-03-26", "2024-11-05"}},
                        {"requested", "2024-01-01"}}));
    }
}

TEST(MCPServer, ToolCallsReportResultsAndTellTheObserver) {
    Server s;
    auto memoryOff =
        *s.reply(request("tools/call", {{"name", "search_memory"}, {"arguments", {{"query", "x"}}}}));
    EXPECT_EQ(memoryOff["result"]["isError"], false);
    EXPECT_EQ(memoryOff["result"]["content"][0]["type"], "text");
    EXPECT_NE(memoryOff["result"]["content"][0]["text"].get<std::string>().find("Memory isn't on"),
              std::string::npos);
    auto badArgument = *s.reply(request("tools/call", {{"name", "get_day"}, {"arguments", {{"date", 5}}}}));
    EXPECT_EQ(badArgument["result"]["isError"], true);
    auto noArguments = *s.reply(request("tools/call", {{"name", "get_clipboard"}}));
    EXPECT_EQ(noArguments["result"]["content"][0]["text"],
              "Kivro isn't running, so it can't do that right now. Open Kivro and try again.");
    s.reply(request("tools/call", {{"name", "nope"}}));
    EXPECT_EQ(s.calls, (std::vector<std::string>{"search_memory", "get_day", "get_clipboard"}));
}

TEST(MCPServer, WritesSlashesPlainAndNeverBreaksTheLine) {
    Server s;
    auto text = s.server.handle(request("tools/list/x"));
    ASSERT_TRUE(text);
    EXPECT_NE(text->find("Method not found: tools/list/x"), std::string::npos);
    auto unicode = s.server.handle(request("caf\u00e9\n\u2028"));
    ASSERT_TRUE(unicode);
    EXPECT_EQ(unicode->find('\n'), std::string::npos);
}

TEST(MCPServer, SurvivesGarbageAndHugeLines) {
    Server s;
    std::mt19937 rng(3);
    for (int i = 0; i < 2000; ++i) {
        std::string line;
        std::size_t length = rng() % 200;
        const std::string alphabet = "{}[]\":,0123456789.eE+-truefalsn \\u\xff\xc3jsonrpcidmethod";
        for (std::size_t j = 0; j < length; ++j)
            line += alphabet[rng() % alphabet.size()];
        auto reply = s.server.handle(line);
        if (reply) {
            EXPECT_NO_THROW(Json::parse(*reply)) << line;
        }
    }
    std::string huge =
        R"({"jsonrpc":"2.0","id":1,"method":"ping","pad":")" + std::string(10 * 1024 * 1024, 'x') + "\"}";
    EXPECT_EQ(s.server.handle(huge), R"({"id":1,"jsonrpc":"2.0","result":{}})");
    std::string deepId =
        R"({"jsonrpc":"2.0","method":"ping","id":)" + std::string(60, '[') + std::string(60, ']') + "}";
    EXPECT_TRUE(s.server.handle(deepId));
}

// The bound counts values, not bytes: brackets and commas inside strings are text, and a batch up
// to the bound is answered message by message.
TEST(MCPServer, ALineUpToTheValueBoundIsAnswered) {
    Server s;
    auto atBound = s.reply(list(5'000, "{}"));
    ASSERT_TRUE(atBound && atBound->is_array());
    EXPECT_EQ(atBound->size(), 5'000u);
    EXPECT_EQ((*atBound)[4'999]["error"]["message"], "Invalid request");

    auto pings = s.reply(list(2'000, R"({"jsonrpc":"2.0","id":1,"method":"ping"})"));
    ASSERT_TRUE(pings && pings->is_array());
    EXPECT_EQ(pings->size(), 2'000u);

    const std::string punctuation = list(200'000, "{\\\"[]\\\"}");
    auto padded = s.reply(R"({"jsonrpc":"2.0","id":2,"method":"ping","pad":")" + punctuation + "\"}");
    ASSERT_TRUE(padded);
    EXPECT_EQ((*padded)["result"], Json::object());
}

TEST(MCPServer, WrongTypesInEveryArgumentOfEveryToolAreToolErrors) {
    Server s;
    const std::vector<Json> odd = {nullptr,
                                   true,
                                   1.5,
                                   -1,
                                   "",
                                   "  ",
                                   "\u0000x",
                                   Json::array({1}),
                                   Json::object(),
                                   std::string(5000, 'z')};
    int id = 0;
    for (const Json& tool : MCPTools::definitions()) {
        for (const auto& [name, property] : tool["inputSchema"]["properties"].items()) {
            for (const Json& value : odd) {
                Json arguments = {{name, value}};
                auto reply =
                    s.reply(request("tools/call", {{"name", tool["name"]}, {"arguments", arguments}}, ++id));
                ASSERT_TRUE(reply) << tool["name"] << " " << name << " " << value;
                ASSERT_TRUE(reply->contains("result")) << reply->dump();
                EXPECT_EQ((*reply)["id"], id);
            }
        }
    }
    EXPECT_EQ(s.calls.size(), static_cast<std::size_t>(id));
}
