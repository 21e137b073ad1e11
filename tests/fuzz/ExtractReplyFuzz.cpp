// The AI service's "/v1/extract" reply: whatever the bytes, every to-do read cites a chunk of the
// batch, the three finding lists are arrays of objects, and the inbox item written from them reads
// back with every evidence reference naming a chunk of the batch or none.
#include "FuzzCheck.h"

#include "KivroCore/Memory/Knowledge/EntityInboxItem.h"
#include "KivroCore/Memory/Knowledge/TodoExtraction.h"
#include "KivroCore/Support/JsonDepth.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    using namespace kivro;
    using Json = nlohmann::json;
    const auto text = fuzz::text(data, size);
    if (jsonNestsDeeperThan(text))
        return 0;
    const Json reply = Json::parse(text, nullptr, false);
    if (reply.is_discarded())
        return 0;

    static const TodoExtraction::RefTable refs = [] {
        TodoExtraction::RefTable table;
        for (std::int64_t id : {1, 2, 4711})
            table.emplace(TodoExtraction::ref(id), MemoryHit{.chunkID = id});
        return table;
    }();
    const TodoExtraction::Reply read = TodoExtraction::readReply(reply, refs);
    for (const auto& todo : read.todos) {
        FUZZ_CHECK(refs.contains(todo.sourceRef));
        FUZZ_CHECK(todo.confidence == todo.confidence);
    }
    std::map<std::string, std::int64_t> ids;
    for (const auto& [ref, chunk] : refs)
        ids.emplace(ref, chunk.chunkID);
    for (const Json* list : {&read.entities, &read.relations, &read.facts}) {
        FUZZ_CHECK(list->is_array());
        for (const Json& member : *list)
            FUZZ_CHECK(member.is_object());
    }
    const Json item =
        Json::parse(EntityInboxItem::write(read.entities, read.relations, read.facts, ids), nullptr, false);
    FUZZ_CHECK(item.is_object());
    for (const char* key : {"entities", "relations", "facts"})
        for (const Json& member : item[key])
            if (auto chunk = EntityInboxItem::resolve(item["refs"], member.value("evidence_ref", Json())))
                FUZZ_CHECK(*chunk == 1 || *chunk == 2 || *chunk == 4711);
    return 0;
}
