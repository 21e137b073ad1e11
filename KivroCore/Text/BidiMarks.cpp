#include "KivroCore/Text/BidiMarks.h"

namespace kivro::text {

namespace {
// All the marks are three-byte UTF-8 sequences starting E2 80 or E2 81.
bool isBidiMark(unsigned char b1, unsigned char b2) {
    return (b1 == 0x80 && (b2 == 0x8E || b2 == 0x8F || (b2 >= 0xAA && b2 <= 0xAE))) ||
           (b1 == 0x81 && b2 >= 0xA6 && b2 <= 0xA9);
}
} // namespace

std::string strippingBidiMarks(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        if (static_cast<unsigned char>(utf8[i]) == 0xE2 && i + 2 < utf8.size() &&
            isBidiMark(static_cast<unsigned char>(utf8[i + 1]), static_cast<unsigned char>(utf8[i + 2]))) {
            i += 2;
            continue;
        }
        out.push_back(utf8[i]);
    }
    return out;
}

} // namespace kivro::text
