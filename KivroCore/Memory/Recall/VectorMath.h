#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kivro {

// What a stored embedding belongs to; the raw values are stored in `vectors.kind`.
enum class VectorKind { chunk, entity, todo, digest };

std::string_view toString(VectorKind kind);
std::optional<VectorKind> vectorKindFromString(std::string_view raw);

// One result of a nearest search.
struct VectorHit {
    VectorKind kind = VectorKind::chunk;
    std::int64_t ref = 0;
    float score = 0;
    bool operator==(const VectorHit&) const = default;
};

// Unit vectors and their stored form: 4 bytes per element, IEEE single precision, little-endian.
namespace VectorMath {

// Unit length; an all-zero or empty vector comes back unchanged.
std::vector<float> normalized(std::span<const float> v);
// The sum of products in index order; 0 when the first is empty or the lengths differ.
float dot(std::span<const float> a, std::span<const float> b);
// The stored form; trailing bytes that make no whole element are ignored.
std::vector<float> decode(std::span<const std::byte> bytes);
std::string encode(std::span<const float> v);

} // namespace VectorMath
} // namespace kivro
