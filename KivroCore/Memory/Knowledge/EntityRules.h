#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace kivro::EntityRules {

// Normalised words that never name an entity on their own.
const std::set<std::string, std::less<>>& genericNames();

// The one comparison form of a name: folded without case and diacritics, cut at every character
// that is not a letter, mark or decimal digit, the pieces joined with single spaces.
std::string normalize(std::string_view name);

// True when the raw name must not become an entity or an alias.
bool isNoise(std::string_view name);

// Why two raw names might be one entity, or nothing.
std::optional<std::string> mightBeSame(std::string_view a, std::string_view b);

} // namespace kivro::EntityRules
