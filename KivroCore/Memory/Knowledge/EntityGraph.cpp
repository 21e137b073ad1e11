#include "KivroCore/Memory/Knowledge/EntityGraph.h"

namespace kivro {

std::string_view toString(EntityType type) {
    switch (type) {
    case EntityType::person:
        return "person";
    case EntityType::project:
        return "project";
    case EntityType::org:
        return "org";
    case EntityType::topic:
        return "topic";
    case EntityType::tool:
        return "tool";
    }
    return "topic";
}

std::optional<EntityType> entityTypeFromString(std::string_view raw) {
    for (EntityType type : allEntityTypes)
        if (toString(type) == raw)
            return type;
    return std::nullopt;
}

std::string_view title(EntityType type) {
    switch (type) {
    case EntityType::person:
        return "People";
    case EntityType::project:
        return "Projects";
    case EntityType::org:
        return "Organisations";
    case EntityType::topic:
        return "Topics";
    case EntityType::tool:
        return "Tools";
    }
    return "Topics";
}

} // namespace kivro
