#pragma once

#include "KivroCore/Agents/OrderedJSON.h"

#include <optional>
#include <string>
#include <string_view>

namespace kivro {

// Another program's JSON settings as read for an edit: the root value plus what of the file's
// layout a rewrite keeps (indent unit, final line feed).
struct JSONSettingsFile {
    OrderedJSON root;
    std::string indent = "  ";
    bool finalLineFeed = true;

    // Absent, empty or blank bytes read as an empty object. Throws OrderedJSON::ParseError; bytes
    // that are not UTF-8 are refused as invalid rather than rewritten with replacement marks.
    static JSONSettingsFile read(std::optional<std::string_view> bytes);

    std::string bytes() const;
};

bool isValidUtf8(std::string_view bytes);

} // namespace kivro
