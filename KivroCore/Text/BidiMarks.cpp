#include "KivroCore/Text/BidiMarks.h"

#include <algorithm>

namespace kivro::text {

namespace {
// All the marks are three-byte UTF-8 sequences starting E2 80 or E2 81.
bool isMarkTail(unsigned char b1, unsigned char b2) {
    return (b1 == 0x80 && (b2 == 0x8E || b2 == 0x8F || (b2 >= 0xAA && b2 <= 0xAE))) ||
           (b1 == 0x81 && b2 >= 0xA6 && b2 <= 0xA9);
}
} // namespace

bool isBidiMark(char32_t c) {
    return c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

std::string_view withinBidiMarks(std::string_view utf8, std::size_t from, std::size_t to) {
    std::size_t start = utf8.size();
    std::size_t end = utf8.size();
    std::size_t kept = 0; // bytes of the text without marks before i
    for (std::size_t i = 0; i < utf8.size() && kept < to; ++i) {
        if (static_cast<unsigned char>(utf8[i]) == 0xE2 && i + 2 < utf8.size() &&
            isMarkTail(static_cast<unsigned char>(utf8[i + 1]), static_cast<unsigned char>(utf8[i + 2]))) {
            i += 2;
            continue;
        }
        if (kept == from)
            start = i;
        end = i + 1;
        ++kept;
    }
    if (from >= to || start >= end)
        return utf8.substr(std::min(start, utf8.size()), 0);
    return utf8.substr(start, end - start);
}

std::string strippingBidiMarks(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        if (static_cast<unsigned char>(utf8[i]) == 0xE2 && i + 2 < utf8.size() &&
            isMarkTail(static_cast<unsigned char>(utf8[i + 1]), static_cast<unsigned char>(utf8[i + 2]))) {
            i += 2;
            continue;
        }
        out.push_back(utf8[i]);
    }
    return out;
}

} // namespace kivro::text
