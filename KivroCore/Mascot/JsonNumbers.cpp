#include "KivroCore/Mascot/JsonNumbers.h"

#include <cmath>
#include <limits>

namespace kivro::jsonnumbers {

namespace {

constexpr double kLargestExactWhole = 9007199254740992.0; // 2^53

std::optional<double> exactWholeDouble(const nlohmann::json& value) {
    double d = value.get<double>();
    if (!std::isfinite(d) || std::trunc(d) != d || std::fabs(d) > kLargestExactWhole)
        return std::nullopt;
    return d;
}

} // namespace

std::optional<std::int64_t> exactInt64(const nlohmann::json& value) {
    if (value.is_number_unsigned()) {
        auto u = value.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return std::nullopt;
        return static_cast<std::int64_t>(u);
    }
    if (value.is_number_integer())
        return value.get<std::int64_t>();
    if (value.is_number_float()) {
        if (auto d = exactWholeDouble(value))
            return static_cast<std::int64_t>(*d);
    }
    return std::nullopt;
}

std::optional<std::uint64_t> exactUInt64(const nlohmann::json& value) {
    if (value.is_number_unsigned())
        return value.get<std::uint64_t>();
    if (value.is_number_integer()) {
        auto i = value.get<std::int64_t>();
        if (i < 0)
            return std::nullopt;
        return static_cast<std::uint64_t>(i);
    }
    if (value.is_number_float()) {
        if (auto d = exactWholeDouble(value); d && *d >= 0)
            return static_cast<std::uint64_t>(*d);
    }
    return std::nullopt;
}

std::optional<double> finiteDouble(const nlohmann::json& value) {
    if (!value.is_number())
        return std::nullopt;
    double d = value.get<double>();
    if (!std::isfinite(d))
        return std::nullopt;
    return d;
}

} // namespace kivro::jsonnumbers
