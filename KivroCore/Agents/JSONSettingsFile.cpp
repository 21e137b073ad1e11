#include "KivroCore/Agents/JSONSettingsFile.h"

#include "KivroCore/Text/Unicode.h"

namespace kivro {

bool isValidUtf8(std::string_view bytes) {
    std::size_t i = 0;
    while (i < bytes.size()) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        std::size_t extra = 0;
        char32_t cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + extra >= bytes.size())
            return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            unsigned char cc = static_cast<unsigned char>(bytes[i + k]);
            if ((cc & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        static constexpr char32_t minimum[] = {0, 0x80, 0x800, 0x10000};
        if (cp < minimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

JSONSettingsFile JSONSettingsFile::read(std::optional<std::string_view> bytes) {
    JSONSettingsFile file;
    if (!bytes || text::isBlank(*bytes))
        return file;
    if (!isValidUtf8(*bytes))
        throw OrderedJSON::ParseError(OrderedJSON::ParseError::Kind::invalid);
    file.root = OrderedJSON::parse(*bytes);
    file.indent = OrderedJSON::detectIndent(*bytes);
    file.finalLineFeed = bytes->ends_with('\n');
    return file;
}

std::string JSONSettingsFile::bytes() const {
    std::string out = root.serialized(indent);
    if (finalLineFeed)
        out += '\n';
    return out;
}

} // namespace kivro
