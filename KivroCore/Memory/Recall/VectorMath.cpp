#include "KivroCore/Memory/Recall/VectorMath.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace kivro {

std::string_view toString(VectorKind kind) {
    switch (kind) {
    case VectorKind::chunk:
        return "chunk";
    case VectorKind::entity:
        return "entity";
    case VectorKind::todo:
        return "todo";
    case VectorKind::digest:
        return "digest";
    }
    return "chunk";
}

std::optional<VectorKind> vectorKindFromString(std::string_view raw) {
    for (VectorKind kind : {VectorKind::chunk, VectorKind::entity, VectorKind::todo, VectorKind::digest})
        if (toString(kind) == raw)
            return kind;
    return std::nullopt;
}

namespace VectorMath {

std::vector<float> normalized(std::span<const float> v) {
    float sum = 0;
    for (float x : v)
        sum += x * x;
    float n = std::sqrt(sum);
    std::vector<float> out(v.begin(), v.end());
    if (n > 0)
        for (float& x : out)
            x /= n;
    return out;
}

float dot(std::span<const float> a, std::span<const float> b) {
    if (a.empty() || a.size() != b.size())
        return 0;
    float sum = 0;
    const float* x = a.data();
    const float* y = b.data();
    for (std::size_t i = 0, n = a.size(); i < n; ++i)
        sum += x[i] * y[i];
    return sum;
}

std::vector<float> decode(std::span<const std::byte> bytes) {
    std::vector<float> out(bytes.size() / 4);
    if constexpr (std::endian::native == std::endian::little) {
        if (!out.empty())
            std::memcpy(out.data(), bytes.data(), out.size() * 4);
        return out;
    }
    for (std::size_t i = 0; i < out.size(); ++i) {
        std::uint32_t bits = 0;
        for (int b = 3; b >= 0; --b)
            bits = (bits << 8) | static_cast<std::uint8_t>(bytes[i * 4 + static_cast<std::size_t>(b)]);
        out[i] = std::bit_cast<float>(bits);
    }
    return out;
}

std::string encode(std::span<const float> v) {
    std::string out(v.size() * 4, '\0');
    if constexpr (std::endian::native == std::endian::little) {
        if (!v.empty())
            std::memcpy(out.data(), v.data(), out.size());
        return out;
    }
    for (std::size_t i = 0; i < v.size(); ++i) {
        std::uint32_t bits = std::bit_cast<std::uint32_t>(v[i]);
        for (int b = 0; b < 4; ++b)
            out[i * 4 + static_cast<std::size_t>(b)] = static_cast<char>((bits >> (8 * b)) & 0xFF);
    }
    return out;
}

} // namespace VectorMath
} // namespace kivro
