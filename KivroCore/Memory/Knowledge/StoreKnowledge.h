#pragma once

#include "KivroCore/Memory/Knowledge/DayDigest.h"
#include "KivroCore/Memory/Knowledge/EntityGraph.h"
#include "KivroCore/Memory/Knowledge/MemoryTodo.h"
#include "KivroCore/Memory/MemoryHit.h"
#include "KivroCore/Memory/Recall/MemoryActivity.h"
#include "KivroCore/Memory/Store/StorePart.h"
#include "KivroCore/Support/Dates.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kivro {

// What is learned from captured text, kept in the memory store: day digests, to-dos with the chunks
// that are their evidence, the entity graph (people, places, topics, with their aliases, mentions,
// relations and facts) and its inbox, and merges of entities with an undo log. Got from
// MemoryStore::knowledge().
class StoreKnowledge final : public StorePart {
public:
    struct InboxItem {
        std::int64_t id = 0;
        std::string json;
        bool operator==(const InboxItem&) const = default;
    };

    // ---- day digests ----
    void upsertDigest(const DayDigest& digest);
    std::vector<DayDigest> digests(std::string_view sinceDay);
    bool hasDigest(std::string_view day);
    // One day's parts in the order of the day; nothing from a file without digests.
    std::vector<MemoryDigestPart> digestParts(std::string_view day);

    // ---- to-dos ----
    std::vector<MemoryTodo> todos(std::span<const MemoryTodo::Status> statuses, int limit);
    // The to-do with that id, whatever its status or age; nothing when there is none.
    std::optional<MemoryTodo> todo(std::int64_t id);
    // Earliest due first, then confirmed, then more confident, then latest evidence: the order the
    // to-do list shows, applied before the limit.
    std::vector<MemoryTodo> todosByDue(std::span<const MemoryTodo::Status> statuses, int limit);
    std::int64_t insertTodo(const MemoryTodo& todo, std::span<const std::int64_t> evidence);
    void updateTodo(const MemoryTodo& todo);
    void addEvidence(std::int64_t todo, std::span<const std::int64_t> chunks, TimePoint at);
    std::vector<MemoryHit> evidence(std::int64_t todo);

    // ---- entity graph ----
    std::optional<std::int64_t> upsertEntity(EntityType type, std::string_view name,
                                             std::span<const std::string> aliases,
                                             std::span<const EntityIdentifier> identifiers,
                                             const std::optional<std::string>& role,
                                             const std::optional<std::string>& org,
                                             const std::optional<std::string>& scope, TimePoint at);
    void addMention(std::int64_t entity, std::int64_t chunk, std::string_view role, TimePoint at,
                    std::string_view app);
    void addRelation(std::int64_t a, std::int64_t b, std::string_view kind,
                     std::optional<std::int64_t> evidence);
    void addFact(std::int64_t entity, std::string_view key, std::string_view value,
                 std::optional<std::int64_t> evidence, double confidence);
    std::optional<EntitySummary> findEntity(std::string_view name, std::optional<EntityType> type);
    std::vector<EntitySummary> entities(EntityType type, std::string_view matching, bool everyone, int limit);
    std::optional<EntityDetail> entityDetail(std::int64_t id);
    void updateEntity(std::int64_t id, const std::optional<std::string>& name,
                      const std::optional<std::string>& role, const std::optional<std::string>& org,
                      const std::optional<std::string>& notes, std::optional<bool> pinned,
                      std::optional<bool> hidden);
    void forgetEntity(std::int64_t id);
    void addToEntityInbox(std::string_view json, TimePoint at);
    std::vector<InboxItem> takeEntityInbox(int limit);
    void removeFromEntityInbox(std::span<const std::int64_t> ids);

    // ---- merges ----
    std::vector<MergeSuggestion> mergeSuggestions(int limit);
    std::int64_t merge(std::int64_t keep, std::int64_t remove);
    void undoMerge(std::int64_t logId);
    void rejectMerge(std::int64_t a, std::int64_t b);

private:
    friend class MemoryStore;
    explicit StoreKnowledge(MemoryStore& store) : StorePart(store) {}

    std::optional<EntitySummary> summaryByID(std::int64_t id, bool skipForgotten, double cutoff);
    std::vector<std::int64_t> evidenceList(std::int64_t todo);
    std::vector<MemoryTodo> readTodos(sqlite::Statement& statement);
    static EntitySummary summaryRow(const sqlite::Statement& row);
};

} // namespace kivro
