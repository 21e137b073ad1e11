#pragma once

#include <string>
#include <string_view>

namespace kivro::text {

// The text without the invisible direction controls apps put around names and titles: U+200E,
// U+200F, U+202A to U+202E and U+2066 to U+2069. Everything else is kept in order.
std::string strippingBidiMarks(std::string_view utf8);

// Whether the character is one of those direction controls.
bool isBidiMark(char32_t c);

// The part of the text that without its direction marks is bytes [from, to) of
// strippingBidiMarks(utf8), with the marks inside it; the marks at its edges are left out.
std::string_view withinBidiMarks(std::string_view utf8, std::size_t from, std::size_t to);

} // namespace kivro::text
