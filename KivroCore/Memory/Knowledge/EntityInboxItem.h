#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace kivro {

// The JSON text one extraction run hands to the knowledge upkeep through the entity inbox: the
// reply's "entities", "relations" and "facts" arrays unchanged, and "refs", which maps the
// reference of every chunk of the run's batch ("c4711") to its chunk id.
namespace EntityInboxItem {

// Compact JSON text of the item.
std::string write(const nlohmann::json& entities, const nlohmann::json& relations,
                  const nlohmann::json& facts, const std::map<std::string, std::int64_t>& refs);

// The chunk a member's "evidence_ref" names: the value of that key in `refs` when it is an
// integer that fits 64 bits. Anything else (no such key, a text, a fraction, a number too big,
// an evidence reference that is not a text) names no chunk.
std::optional<std::int64_t> resolve(const nlohmann::json& refs, const nlohmann::json& evidenceRef);

} // namespace EntityInboxItem
} // namespace kivro
