#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>

namespace kivro::jsonnumbers {

// Stored JSON is untrusted: these read a number only when it fits the wanted type exactly.
// Whole numbers written with a fraction part ("25.0") are accepted up to 2^53, beyond which a
// double no longer holds every whole number and the value could silently change.

std::optional<std::int64_t> exactInt64(const nlohmann::json& value);
std::optional<std::uint64_t> exactUInt64(const nlohmann::json& value);
// Any finite number, as a double.
std::optional<double> finiteDouble(const nlohmann::json& value);

} // namespace kivro::jsonnumbers
