#pragma once

#include "KivroCore/Memory/MemoryHit.h"
#include "KivroCore/Support/Dates.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kivro {

// The kinds of things the entity graph knows; the raw values are stored in `entities.type`.
enum class EntityType { person, project, org, topic, tool };

inline constexpr std::array<EntityType, 5> allEntityTypes = {
    EntityType::person, EntityType::project, EntityType::org, EntityType::topic, EntityType::tool};

std::string_view toString(EntityType type);
std::optional<EntityType> entityTypeFromString(std::string_view raw);
// The plural display name: "People", "Projects", "Organisations", "Topics", "Tools".
std::string_view title(EntityType type);

// One entity as lists and cards show it.
struct EntitySummary {
    std::int64_t id = 0;
    EntityType type = EntityType::topic;
    std::string name;
    std::optional<std::string> role;
    std::optional<std::string> org;
    std::optional<TimePoint> lastSeen;
    int mentions30d = 0;
    std::vector<std::string> apps; // up to 6, in no particular order
    bool pinned = false;

    bool operator==(const EntitySummary&) const = default;
};

struct EntityIdentifier {
    std::string type;
    std::string value; // kept in lower case
    bool operator==(const EntityIdentifier&) const = default;
};

struct EntityFact {
    std::string key;
    std::string value;
    bool operator==(const EntityFact&) const = default;
};

struct RelatedEntity {
    EntitySummary entity;
    std::string kind;
    bool operator==(const RelatedEntity&) const = default;
};

// Everything the entity card shows. Equality looks at the summary, aliases, notes and recent hits.
struct EntityDetail {
    EntitySummary summary;
    std::vector<std::string> aliases; // longest first
    std::vector<EntityIdentifier> identifiers;
    std::vector<EntityFact> facts;
    std::vector<RelatedEntity> related;
    std::vector<MemoryHit> recent;
    std::string notes;
    std::string description;

    bool operator==(const EntityDetail& other) const {
        return summary == other.summary && aliases == other.aliases && notes == other.notes &&
               recent == other.recent;
    }
};

// A proposal that two entities are one; `a` holds the smaller id.
struct MergeSuggestion {
    EntitySummary a;
    EntitySummary b;
    std::string reason;

    // "12-40" for entities 12 and 40.
    std::string id() const { return std::to_string(a.id) + "-" + std::to_string(b.id); }
    bool operator==(const MergeSuggestion&) const = default;
};

} // namespace kivro
