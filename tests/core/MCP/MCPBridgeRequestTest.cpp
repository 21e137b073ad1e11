#include "KivroCore/MCP/MCPBridgeRequest.h"

#include <gtest/gtest.h>

using namespace kivro;
using Tool = MCPBridgeRequest::Tool;
using Json = nlohmann::json;

TEST(MCPBridgeRequest, ReadsEachLineOnceWhateverItHolds) {
    struct Case {
        std::string line;
        Tool tool;
        long long limit;
        std::int64_t id;
    };
    const Case cases[] = {
        {"not json", Tool::malformed, 10, 0},
        {R"([{"tool":"get_clipboard"}])", Tool::malformed, 10, 0},
        {R"({"tool":7})", Tool::malformed, 10, 0},
        {R"({"limit":3})", Tool::malformed, 10, 0},
        {R"({"tool":"get_clipboard"})", Tool::getClipboard, 10, 0},
        {R"({"tool":"get_clipboard","limit":"3"})", Tool::getClipboard, 10, 0},
        {R"({"tool":"get_clipboard","limit":0})", Tool::getClipboard, 0, 0},
        {R"({"tool":"get_clipboard","limit":3.0})", Tool::getClipboard, 3, 0},
        {R"({"tool":"get_clipboard","limit":3.5})", Tool::getClipboard, 10, 0},
        {R"({"tool":"get_clipboard","limit":18446744073709551616})", Tool::getClipboard, 10, 0},
        {R"({"tool":"get_clipboard","limit":9223372036854775808})", Tool::getClipboard, 10, 0},
        {R"({"tool":"mark_todo_done","id":42})", Tool::markTodoDone, 10, 42},
        {R"({"tool":"mark_todo_done","id":-3.9})", Tool::markTodoDone, 10, -3},
        {R"({"tool":"mark_todo_done","id":"42"})", Tool::markTodoDone, 10, 0},
        {R"({"tool":"mark_todo_done","id":1e300})", Tool::markTodoDone, 10, 0},
        {R"({"tool":"mark_todo_done","id":18446744073709551615})", Tool::markTodoDone, 10, 0},
        {R"({"tool":"mark_todo_done"})", Tool::markTodoDone, 10, 0},
        {R"({"tool":"Get_Clipboard"})", Tool::unknown, 10, 0},
        {R"({"tool":"memory_damaged"})", Tool::memoryDamaged, 10, 0},
        {R"({"tool":"memory_state"})", Tool::memoryState, 10, 0},
        {std::string(4 << 20, '['), Tool::malformed, 10, 0},
        {R"({"tool":"get_clipboard","x":")" + std::string(4 << 20, 'x'), Tool::malformed, 10, 0},
    };
    for (const Case& c : cases) {
        const MCPBridgeRequest request = MCPBridgeRequest::parse(c.line);
        EXPECT_EQ(request.tool, c.tool) << c.line.substr(0, 60);
        EXPECT_EQ(request.limit, c.limit) << c.line.substr(0, 60);
        EXPECT_EQ(request.id, c.id) << c.line.substr(0, 60);
    }
    EXPECT_EQ(MCPBridgeReply::unknownTool(MCPBridgeRequest::parse(R"({"tool":"Get_Clipboard"})").name),
              (Json{{"error", "Kivro doesn't know Get_Clipboard."}}));
    EXPECT_EQ(MCPBridgeReply::noTodo(-3),
              (Json{{"error", "There's no to-do #-3. list_todos shows the ids."}}));
}

TEST(MCPBridgeReply, ClipboardItemsAreClampedCutAndNeverNameImageFiles) {
    ClipboardHistory history;
    for (int i = 0; i < 60; ++i) {
        ClipItem item;
        item.id = clipids::make();
        item.text = std::to_string(i);
        item.date = dates::fromUnixSeconds(1000 + i);
        history.items.insert(history.items.begin(), item);
    }
    history.items[0].kind = ClipItem::Kind::image;
    history.items[0].text = clipids::make() + ".png";
    history.items[0].sourceApp = "Files";
    history.items[1].text = std::string(2500, 'y');
    history.items[1].pinned = true;

    EXPECT_EQ(MCPBridgeReply::clipboard(history, 0, true)["items"].size(), 1u);
    EXPECT_EQ(MCPBridgeReply::clipboard(history, -5, true)["items"].size(), 1u);
    EXPECT_EQ(MCPBridgeReply::clipboard(history, 500, true)["items"].size(), 50u);
    const Json reply = MCPBridgeReply::clipboard(history, 10, true);
    ASSERT_EQ(reply["items"].size(), 10u);
    EXPECT_EQ(reply["items"][0],
              (Json{{"kind", "image"}, {"text", ""}, {"date", 1059.0}, {"pinned", false}, {"app", "Files"}}));
    EXPECT_EQ(reply["items"][1]["text"].get<std::string>().size(), 2000u);
    EXPECT_TRUE(reply["items"][1]["pinned"]);
    EXPECT_FALSE(reply["items"][1].contains("app"));
    EXPECT_EQ(MCPBridgeReply::clipboard(history, 10, false), (Json{{"off", true}}));
    EXPECT_EQ(MCPBridgeReply::clipboard({}, 10, true), (Json{{"items", Json::array()}}));
}

TEST(MCPBridgeReply, AReminderGetsANewIdAndIsNotDone) {
    const Json sent = {{"id", "A2C5B0F4-8C1E-4A53-9F34-0D1C2E3F4A5B"},
                       {"text", "Call Yuki"},
                       {"due", 819000000.0},
                       {"done", true}};
    auto reminder = MCPBridgeReply::reminder(sent);
    ASSERT_TRUE(reminder);
    EXPECT_NE(reminder->id, "A2C5B0F4-8C1E-4A53-9F34-0D1C2E3F4A5B");
    EXPECT_FALSE(reminder->done);
    EXPECT_EQ(reminder->text, "Call Yuki");
    Json noDue = sent;
    noDue.erase("due");
    EXPECT_FALSE(MCPBridgeReply::reminder(noDue));
    EXPECT_FALSE(MCPBridgeReply::reminder(std::nullopt));
    EXPECT_FALSE(MCPBridgeReply::reminder(Json("text")));
    EXPECT_EQ(MCPBridgeReply::serialise(Json{{"title", std::string("bad \xff")}}),
              "{\"title\":\"bad \xEF\xBF\xBD\"}");
}
