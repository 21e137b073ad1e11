#pragma once

#include "KivroCore/Support/Dates.h"

#include <cstdint>
#include <optional>

namespace kivro {

// Where a reader of captured text stopped: the capture time of the last chunk it read and, when
// known, that chunk's id. Chunks may share a capture time, so the time alone cannot say which
// of them were read.
struct ChunkCursor {
    TimePoint ts;
    std::optional<std::int64_t> id;
    bool operator==(const ChunkCursor&) const = default;
};

} // namespace kivro
