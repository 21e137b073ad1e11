#include "KivroCore/Chat/BriefKind.h"

namespace kivro {

std::string toString(BriefKind kind) {
    return kind == BriefKind::morning ? "morning" : "evening";
}

std::string title(BriefKind kind) {
    return kind == BriefKind::morning ? "Morning brief" : "Evening wrap";
}

} // namespace kivro
