#include "KivroCore/Chat/BriefKind.h"

namespace kivro {

std::string toString(BriefKind kind) {
    return kind == BriefKind::morning ? "morning" : "evening";
}

std::optional<BriefKind> briefKindFromString(std::string_view raw) {
    if (raw == "morning")
        return BriefKind::morning;
    if (raw == "evening")
        return BriefKind::evening;
    return std::nullopt;
}

std::string title(BriefKind kind) {
    return kind == BriefKind::morning ? "Morning brief" : "Evening wrap";
}

} // namespace kivro
