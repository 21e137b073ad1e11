#include "KivroCore/Text/ControlChars.h"

namespace kivro::text {

namespace {

constexpr unsigned char kEscape = 0x1B;
constexpr unsigned char kBell = 0x07;

// The C1 controls are U+0080 to U+009F, in UTF-8 the byte C2 and a second byte 80 to 9F.
bool isC1At(std::string_view s, std::size_t i) {
    return i + 1 < s.size() && static_cast<unsigned char>(s[i]) == 0xC2 &&
           static_cast<unsigned char>(s[i + 1]) >= 0x80 && static_cast<unsigned char>(s[i + 1]) <= 0x9F;
}

unsigned char byteAt(std::string_view s, std::size_t i) {
    return i < s.size() ? static_cast<unsigned char>(s[i]) : 0;
}

// The end of a control sequence's parameters and final byte from `i`: parameter bytes, then
// intermediate bytes, then one final byte when there is one.
std::size_t afterControlSequence(std::string_view s, std::size_t i) {
    while (i < s.size() && byteAt(s, i) >= 0x30 && byteAt(s, i) <= 0x3F)
        ++i;
    while (i < s.size() && byteAt(s, i) >= 0x20 && byteAt(s, i) <= 0x2F)
        ++i;
    if (i < s.size() && byteAt(s, i) >= 0x40 && byteAt(s, i) <= 0x7E)
        ++i;
    return i;
}

// The end of a control string (a window title, a device control) from `i`: past its terminator
// (BEL, ESC \ or the C1 string terminator), or at the end of the line when it has none, so a
// stray opener takes no more than the rest of its line with it.
std::size_t afterControlString(std::string_view s, std::size_t i) {
    while (i < s.size()) {
        const unsigned char b = byteAt(s, i);
        if (b == kBell)
            return i + 1;
        if (b == kEscape && byteAt(s, i + 1) == '\\')
            return i + 2;
        if (isC1At(s, i) && byteAt(s, i + 1) == 0x9C)
            return i + 2;
        if (b == '\n' || b == '\r')
            return i;
        ++i;
    }
    return i;
}

// What an ESC at `i` starts ends before the returned index.
std::size_t afterEscape(std::string_view s, std::size_t i) {
    const unsigned char next = byteAt(s, i + 1);
    if (i + 1 >= s.size())
        return i + 1;
    if (next == '[')
        return afterControlSequence(s, i + 2);
    if (next == ']' || next == 'P' || next == 'X' || next == '^' || next == '_')
        return afterControlString(s, i + 2);
    if (next >= 0x20 && next <= 0x2F) {
        std::size_t j = i + 1;
        while (j < s.size() && byteAt(s, j) >= 0x20 && byteAt(s, j) <= 0x2F)
            ++j;
        return j < s.size() && byteAt(s, j) >= 0x30 && byteAt(s, j) <= 0x7E ? j + 1 : j;
    }
    if (next >= 0x30 && next <= 0x7E)
        return i + 2;
    return i + 1;
}

// What a C1 control at `i` (two bytes) starts ends before the returned index.
std::size_t afterC1(std::string_view s, std::size_t i) {
    switch (byteAt(s, i + 1)) {
    case 0x9B: // CSI
        return afterControlSequence(s, i + 2);
    case 0x90: // DCS
    case 0x98: // SOS
    case 0x9D: // OSC
    case 0x9E: // PM
    case 0x9F: // APC
        return afterControlString(s, i + 2);
    default:
        return i + 2;
    }
}

} // namespace

std::string strippingControls(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        const unsigned char b = byteAt(utf8, i);
        if (b == '\t' || b == '\n' || (b >= 0x20 && b != 0x7F && !isC1At(utf8, i))) {
            out.push_back(static_cast<char>(b));
            ++i;
        } else if (b == '\r') {
            if (byteAt(utf8, i + 1) != '\n')
                out.push_back('\n');
            ++i;
        } else if (b == 0x0B || b == 0x0C) {
            out.push_back('\n');
            ++i;
        } else if (b == kEscape) {
            i = afterEscape(utf8, i);
        } else if (isC1At(utf8, i)) {
            if (byteAt(utf8, i + 1) == 0x85) // next line
                out.push_back('\n');
            i = afterC1(utf8, i);
        } else {
            ++i;
        }
    }
    return out;
}

} // namespace kivro::text
