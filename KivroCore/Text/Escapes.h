#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace kivro::text {

// The backslash escapes of a quoted string: JSON's (with `\/`, and `\u` surrogate pairs) or
// TOML's basic strings (with `\e` and `\U`, and no surrogates at all).
enum class EscapeDialect { json, toml };

// Reads the escape whose letter is at `at` (just after its backslash) in `s`, appends what it
// stands for to `out` and returns the index of its last character; nothing for an escape the
// dialect lacks or a malformed one.
std::optional<std::size_t> appendEscape(std::string_view s, std::size_t at, EscapeDialect dialect,
                                        std::string& out);

} // namespace kivro::text
