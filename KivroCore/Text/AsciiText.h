#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kivro::text {

// Byte-level helpers for ASCII syntax (config files, identifiers); multi-byte UTF-8 passes through
// untouched. For user-facing text use the Unicode helpers instead.

// Only A-Z are lowered.
std::string asciiLowercased(std::string_view text);
// Only spaces and tabs are removed, at both ends.
std::string_view trimmedSpacesAndTabs(std::string_view text);
// The lines between '\n' characters; a text ending in '\n' gives a last empty line.
std::vector<std::string_view> splitLines(std::string_view text);
// The value of one hexadecimal digit, -1 for any other byte.
int hexValue(char c);

} // namespace kivro::text
