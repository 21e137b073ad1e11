#pragma once

#include "KivroCore/Memory/Capture/AXNode.h"

#include <set>
#include <string>
#include <vector>

namespace kivro {

// Turns the text nodes of any window into clean lines.
class GenericParser final {
public:
    // The roles whose text counts as content for both parsers (text fields are not among them).
    static const std::set<std::string, std::less<>>& textRoles();

    // Every line of the content nodes, trimmed of spaces and tabs; lines shorter than 2 characters
    // and a repeat of the line just before are dropped, and nothing of a secure text field is read.
    // Direction marks stay: masking must see where they part text before they go (`shown`).
    static std::vector<std::string> lines(const std::vector<AXNode>& nodes);
    // The lines, once masked, as they are stored: without direction marks, trimmed again, and
    // without lines then shorter than 2 characters or repeating the line just before.
    static std::vector<std::string> shown(const std::vector<std::string>& lines);
};

} // namespace kivro
