#pragma once

#include <cstddef>
#include <limits>
#include <string_view>

namespace kivro {

// How deep JSON read from disk may nest arrays and objects. Far beyond any file the app writes;
// deeper text is refused like any unreadable file, since writing such a value back (or freeing
// it) recurses once per level and a file 100,000 levels deep would overflow the stack.
inline constexpr std::size_t maxJsonFileDepth = 64;

// What a JSON text would cost to parse, read in one pass without parsing: how deep it nests arrays
// and objects, and how many values it holds, counted as its opening brackets and commas (each
// costs an allocation once parsed, however short its text). Brackets and commas inside strings do
// not count. The pass stops as soon as either count passes its limit.
struct JsonExtent {
    std::size_t depth = 0;
    std::size_t values = 0;
};
JsonExtent jsonExtent(std::string_view text, std::size_t depthLimit,
                      std::size_t valueLimit = std::numeric_limits<std::size_t>::max());

// Whether the text nests arrays and objects deeper than `limit`.
bool jsonNestsDeeperThan(std::string_view text, std::size_t limit = maxJsonFileDepth);

} // namespace kivro
