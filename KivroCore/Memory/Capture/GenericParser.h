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

    // Every line of the content nodes, without direction marks, trimmed of spaces and tabs;
    // lines shorter than 2 characters and a repeat of the line just before are dropped, and
    // nothing of a secure text field is read.
    static std::vector<std::string> lines(const std::vector<AXNode>& nodes);
};

} // namespace kivro
