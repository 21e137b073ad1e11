#pragma once

#include <optional>
#include <string_view>

namespace kivro {

// Ordered: common < uncommon < rare < legendary.
enum class Rarity { common, uncommon, rare, legendary };

std::string_view toString(Rarity rarity);

} // namespace kivro
