#pragma once

#include <cstddef>
#include <string_view>

namespace kivro {

// How deep JSON read from disk may nest arrays and objects. Far beyond any file the app writes;
// deeper text is refused like any unreadable file, since writing such a value back (or freeing
// it) recurses once per level and a file 100,000 levels deep would overflow the stack.
inline constexpr std::size_t maxJsonFileDepth = 64;

// Whether the text nests arrays and objects deeper than `limit` (brackets inside strings do not
// count). One pass, no parse.
bool jsonNestsDeeperThan(std::string_view text, std::size_t limit = maxJsonFileDepth);

} // namespace kivro
