#pragma once

#include <QString>
#include <optional>
#include <string_view>

namespace kivro {

// The core's text is UTF-8 in standard strings; this is it as Qt's.
inline QString qs(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// An absent text is the null string.
template <typename Text> QString qs(const std::optional<Text>& text) {
    return text ? qs(*text) : QString();
}

} // namespace kivro
