#pragma once

#include <string>
#include <string_view>

namespace kivro::text {

// The text without the invisible direction controls apps put around names and titles: U+200E,
// U+200F, U+202A to U+202E and U+2066 to U+2069. Everything else is kept in order.
std::string strippingBidiMarks(std::string_view utf8);

} // namespace kivro::text
