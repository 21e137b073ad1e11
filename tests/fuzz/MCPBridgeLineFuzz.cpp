// Feeds arbitrary bytes to the app's reader of the MCP command's socket lines, as the agent socket
// hands them over: every line gets exactly one reply, and that reply is one line of JSON.
#include "FuzzCheck.h"

#include "KivroCore/MCP/MCPBridgeRequest.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kivro;
    using Json = nlohmann::json;
    const std::string_view bytes = fuzz::text(data, size);
    const MCPBridgeRequest request = MCPBridgeRequest::parse(bytes);

    static const ClipboardHistory history = [] {
        ClipboardHistory h;
        ClipItem item;
        item.id = clipids::make();
        item.text = "copied words";
        h.items.push_back(item);
        item.id = clipids::make();
        item.kind = ClipItem::Kind::image;
        item.text = item.id + ".png";
        item.digest = std::string(64, 'a');
        h.items.push_back(item);
        return h;
    }();

    Json reply;
    switch (request.tool) {
    case MCPBridgeRequest::Tool::malformed:
        reply = MCPBridgeReply::error(MCPBridgeReply::kMalformed);
        break;
    case MCPBridgeRequest::Tool::unknown:
        reply = MCPBridgeReply::unknownTool(request.name);
        break;
    case MCPBridgeRequest::Tool::getClipboard:
        reply = MCPBridgeReply::clipboard(history, request.limit, true);
        FUZZ_CHECK(reply["items"].size() == (request.limit >= 2 ? 2u : 1u));
        if (reply["items"].size() == 2)
            FUZZ_CHECK(reply["items"][1]["text"] == "");
        break;
    case MCPBridgeRequest::Tool::addReminder:
        if (auto reminder = MCPBridgeReply::reminder(request.reminder))
            FUZZ_CHECK(!reminder->done);
        reply = Json{{"ok", true}};
        break;
    case MCPBridgeRequest::Tool::markTodoDone:
        reply = MCPBridgeReply::noTodo(request.id);
        break;
    case MCPBridgeRequest::Tool::memoryDamaged:
        reply = Json{{"ok", true}};
        break;
    case MCPBridgeRequest::Tool::memoryState:
        reply = Json{{"waitsForAccessibility", false}};
        break;
    }
    const std::string line = MCPBridgeReply::serialise(reply);
    FUZZ_CHECK(line.find('\n') == std::string::npos);
    FUZZ_CHECK(Json::parse(line, nullptr, false).is_object());
    return 0;
}
