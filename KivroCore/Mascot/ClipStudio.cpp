#include "KivroCore/Mascot/ClipStudio.h"

#include "KivroCore/Support/Files.h"
#include "KivroCore/Text/Unicode.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>

#include <cerrno>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kivro::ClipStudio {

namespace fs = std::filesystem;

namespace {

// Anything at the path takes the name, a dangling link included: writing there would follow it.
bool taken(const fs::path& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

// "", "." and ".." name a folder, not a file to number.
bool namesAFile(const fs::path& location) {
    fs::path name = location.filename();
    return !name.empty() && name != "." && name != "..";
}

// The candidates after the location itself: "stem 2.ext", "stem 3.ext", ...
class Numbered final {
public:
    explicit Numbered(const fs::path& location) : m_folder(location.parent_path()) {
        fs::path name = location.filename();
        fs::path extension = name.extension();
        // "name." has no extension worth keeping apart: the dot stays with the stem.
        if (extension == ".") {
            m_stem = name.string();
        } else {
            m_stem = name.stem().string();
            m_extension = extension.string();
        }
    }

    fs::path operator()(std::uint64_t n) const {
        return m_folder / (m_stem + " " + std::to_string(n) + m_extension);
    }

private:
    fs::path m_folder;
    std::string m_stem;
    std::string m_extension;
};

bool isReplaced(UChar32 c) {
    return c == '/' || u_charType(c) == U_CONTROL_CHAR || c == 0x2028 || c == 0x2029;
}

std::size_t utf8Length(UChar32 c) {
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

// The longest prefix of `text` within `maxBytes` of UTF-8 that ends on a character boundary; on a
// code point boundary when not even the first character fits (a base with endless marks).
icu::UnicodeString prefixWithin(const icu::UnicodeString& text, std::size_t maxBytes) {
    std::vector<std::size_t> bytesBefore(static_cast<std::size_t>(text.length()) + 1, 0);
    for (int32_t i = 0; i < text.length();) {
        UChar32 c = text.char32At(i);
        int32_t next = text.moveIndex32(i, 1);
        for (int32_t j = i + 1; j <= next; ++j)
            bytesBefore[static_cast<std::size_t>(j)] =
                bytesBefore[static_cast<std::size_t>(i)] + utf8Length(c);
        i = next;
    }
    if (bytesBefore.back() <= maxBytes)
        return text;
    int32_t end = 0;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_SUCCESS(status) && it) {
        it->setText(text);
        for (int32_t pos = it->next(); pos != icu::BreakIterator::DONE; pos = it->next()) {
            if (bytesBefore[static_cast<std::size_t>(pos)] > maxBytes)
                break;
            end = pos;
        }
    }
    if (end == 0) {
        for (int32_t i = 0; i < text.length(); i = text.moveIndex32(i, 1)) {
            int32_t next = text.moveIndex32(i, 1);
            if (bytesBefore[static_cast<std::size_t>(next)] > maxBytes)
                break;
            end = next;
        }
    }
    return icu::UnicodeString(text, 0, end);
}

} // namespace

std::string safeNameComponent(std::string_view text, std::string_view fallback, std::size_t reservedBytes) {
    icu::UnicodeString name = kivro::text::toUnicode(text);
    icu::UnicodeString cleaned;
    for (int32_t i = 0; i < name.length(); i = name.moveIndex32(i, 1)) {
        UChar32 c = name.char32At(i);
        cleaned.append(isReplaced(c) ? UChar32('-') : c);
    }
    int32_t dots = 0;
    while (dots < cleaned.length() && cleaned.charAt(dots) == '.')
        ++dots;
    cleaned.remove(0, dots);
    const std::size_t room = reservedBytes < kMaxFileNameBytes ? kMaxFileNameBytes - reservedBytes : 0;
    std::string out = kivro::text::toUtf8(prefixWithin(cleaned, room));
    return out.empty() ? std::string(fallback) : out;
}

fs::path unique(const fs::path& location) {
    if (!namesAFile(location) || !taken(location))
        return location;
    Numbered numbered(location);
    for (std::uint64_t n = 2;; ++n) {
        fs::path candidate = numbered(n);
        if (!taken(candidate))
            return candidate;
    }
}

fs::path reserveUnique(const fs::path& location, mode_t mode) {
    if (!namesAFile(location))
        throw files::FileError("no file name given in \"" + location.string() + "\"", EINVAL);
    if (files::createExclusive(location, mode))
        return location;
    Numbered numbered(location);
    for (std::uint64_t n = 2;; ++n) {
        fs::path candidate = numbered(n);
        if (files::createExclusive(candidate, mode))
            return candidate;
    }
}

} // namespace kivro::ClipStudio
