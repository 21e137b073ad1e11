#pragma once

#include "KivroCore/Memory/Capture/AXNode.h"

#include <optional>
#include <string>
#include <vector>

namespace kivro {

// What one read of a window gave.
struct WindowSnapshot {
    std::string title;              // empty when the window has none
    std::optional<std::string> url; // the first web area's address
    std::vector<AXNode> nodes;      // in document order
    bool truncated = false;         // the walk hit its node, depth or time limit

    bool operator==(const WindowSnapshot&) const = default;
};

} // namespace kivro
