// Feeds arbitrary lines to MCPServer::handle, with the memory tools reading a small real store, and
// checks that every reply is one line of valid JSON, a batch's within the bound on values.
#include "FuzzCheck.h"

#include "KivroCore/MCP/MCPServer.h"
#include "KivroCore/Memory/Store/MemoryStore.h"

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

std::unique_ptr<kivro::MCPServer> server;

std::shared_ptr<kivro::MemoryStore> makeStore() {
    using namespace kivro;
    auto file = fuzz::scratchFolder() / "memory.sqlite";
    auto now = dates::fromUnixSeconds(1'789'390'800);
    {
        MemoryStore writer(file, false);
        auto segment = writer.capture().beginSegment("net.whatsapp.WhatsApp", "WhatsApp", "Chats",
                                                     std::nullopt, std::string("Odile"), now);
        std::vector<StoreCapture::NewChunk> chunks = {
            {now, "message", std::string("Odile"), false, "send the invoice before friday"},
            {now, "message", std::nullopt, true, "sure, tomorrow morning \u2014 caf\u00e9 at 9"}};
        writer.capture().addChunks(segment, chunks);
        auto odile = writer.knowledge().upsertEntity(EntityType::person, "Odile Martin", {}, {},
                                                     std::string("lead"), std::nullopt, std::nullopt, now);
        writer.knowledge().addMention(*odile, 1, "sender", now, "WhatsApp");
        writer.knowledge().upsertDigest({"2026-09-14", "morning", {"mail"}, {"Mail"}, now});
        MemoryTodo todo;
        todo.title = "Send the invoice";
        todo.lastEvidence = now;
        todo.due = now;
        writer.knowledge().insertTodo(todo, std::vector<std::int64_t>{1});
    }
    return std::make_shared<MemoryStore>(file, true, [now] { return now; });
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    using namespace kivro;
    auto store = makeStore();
    auto tools =
        std::make_shared<MCPTools>([store] { return store; }, nullptr,
                                   [] { return dates::fromUnixSeconds(1'789'390'800); }, Calendar("UTC"));
    server = std::make_unique<MCPServer>("fuzz", tools);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto reply = server->handle(std::string_view(reinterpret_cast<const char*>(data), size));
    if (reply) {
        if (reply->find('\n') != std::string::npos)
            std::abort();
        auto parsed = nlohmann::json::parse(*reply, nullptr, false);
        if (parsed.is_discarded())
            std::abort();
        // Whatever the line's length, a batch is answered only within the bound on its values.
        if (parsed.is_array() && parsed.size() > kivro::MCPServer::maxValues)
            std::abort();
    }
    return 0;
}
