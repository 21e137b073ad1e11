#include "KivroCore/Text/Escapes.h"

#include "KivroCore/Text/Unicode.h"

#include <cstdint>

namespace kivro::text {

namespace {

std::optional<char32_t> hexDigits(std::string_view s, std::size_t at, std::size_t count) {
    if (at + count > s.size())
        return std::nullopt;
    char32_t v = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        const char c = s[i];
        v <<= 4;
        if (c >= '0' && c <= '9')
            v |= static_cast<char32_t>(c - '0');
        else if (c >= 'a' && c <= 'f')
            v |= static_cast<char32_t>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            v |= static_cast<char32_t>(c - 'A' + 10);
        else
            return std::nullopt;
    }
    return v;
}

bool isSurrogate(char32_t c) {
    return c >= 0xD800 && c <= 0xDFFF;
}

} // namespace

std::optional<std::size_t> appendEscape(std::string_view s, std::size_t at, EscapeDialect dialect,
                                        std::string& out) {
    if (at >= s.size())
        return std::nullopt;
    const bool json = dialect == EscapeDialect::json;
    switch (s[at]) {
    case 'b':
        out += '\b';
        return at;
    case 't':
        out += '\t';
        return at;
    case 'n':
        out += '\n';
        return at;
    case 'f':
        out += '\f';
        return at;
    case 'r':
        out += '\r';
        return at;
    case '"':
        out += '"';
        return at;
    case '\\':
        out += '\\';
        return at;
    case '/':
        if (!json)
            return std::nullopt;
        out += '/';
        return at;
    case 'e':
        if (json)
            return std::nullopt;
        out += '\x1B';
        return at;
    case 'u':
    case 'U': {
        const std::size_t digits = s[at] == 'u' ? 4 : 8;
        if (json && digits == 8)
            return std::nullopt;
        auto code = hexDigits(s, at + 1, digits);
        if (!code)
            return std::nullopt;
        std::size_t last = at + digits;
        if (json && *code >= 0xD800 && *code <= 0xDBFF) {
            if (last + 2 >= s.size() || s[last + 1] != '\\' || s[last + 2] != 'u')
                return std::nullopt;
            const auto low = hexDigits(s, last + 3, 4);
            if (!low || *low < 0xDC00 || *low > 0xDFFF)
                return std::nullopt;
            *code = 0x10000 + ((*code - 0xD800) << 10) + (*low - 0xDC00);
            last += 6;
        } else if (isSurrogate(*code) || *code > 0x10FFFF) {
            return std::nullopt;
        }
        appendUtf8(out, *code);
        return last;
    }
    default:
        return std::nullopt;
    }
}

} // namespace kivro::text
