#include "KivroCore/Text/Unicode.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <memory>
#include <optional>

namespace kivro::text {

icu::UnicodeString toUnicode(std::string_view utf8) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size())));
}

std::string toUtf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

namespace {

std::unique_ptr<icu::BreakIterator> characterIterator(const icu::UnicodeString& text) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !it)
        return nullptr;
    it->setText(text);
    return it;
}

// When every code point of `utf8` is a character of its own (no combining mark, joiner, Hangul
// jamo, regional indicator or CR LF pair, and no byte that is not UTF-8), the grapheme rules break
// everywhere, as in "café …": the count of its characters, and in `cut` where the first `prefix`
// of them end. Nothing otherwise. Building ICU's character iterator costs far more than this
// pass, which a short-lived process pays for each line it counts.
std::optional<std::size_t> simpleCharacters(std::string_view utf8, std::size_t prefix = 0,
                                            std::size_t* cut = nullptr) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(utf8.data());
    const auto length = static_cast<int32_t>(utf8.size());
    std::size_t count = 0;
    for (int32_t i = 0; i < length; ++count) {
        if (cut && count == prefix)
            *cut = static_cast<std::size_t>(i);
        UChar32 c = 0;
        U8_NEXT(bytes, i, length, c);
        if (c < 0 || (c == '\r' && i < length && bytes[i] == '\n'))
            return std::nullopt;
        if (c >= 0x80) {
            const auto kind = u_getIntPropertyValue(c, UCHAR_GRAPHEME_CLUSTER_BREAK);
            if (kind != U_GCB_OTHER && kind != U_GCB_CONTROL)
                return std::nullopt;
        }
    }
    if (cut && count <= prefix)
        *cut = utf8.size();
    return count;
}

} // namespace

std::size_t characterCount(std::string_view utf8) {
    if (auto count = simpleCharacters(utf8))
        return *count;
    icu::UnicodeString text = toUnicode(utf8);
    auto it = characterIterator(text);
    if (!it)
        return static_cast<std::size_t>(text.countChar32());
    std::size_t count = 0;
    for (int32_t pos = it->next(); pos != icu::BreakIterator::DONE; pos = it->next())
        ++count;
    return count;
}

std::string characterPrefix(std::string_view utf8, std::size_t count) {
    std::size_t cut = 0;
    if (simpleCharacters(utf8, count, &cut))
        return std::string(utf8.substr(0, cut));
    icu::UnicodeString text = toUnicode(utf8);
    auto it = characterIterator(text);
    if (!it)
        return std::string(utf8);
    int32_t end = 0;
    for (std::size_t i = 0; i < count; ++i) {
        int32_t next = it->next();
        if (next == icu::BreakIterator::DONE)
            return std::string(utf8);
        end = next;
    }
    return toUtf8(text.tempSubString(0, end));
}

std::string characterSuffix(std::string_view utf8, std::size_t count) {
    icu::UnicodeString text = toUnicode(utf8);
    auto it = characterIterator(text);
    if (!it)
        return std::string(utf8);
    int32_t start = it->last();
    for (std::size_t i = 0; i < count; ++i) {
        int32_t prev = it->previous();
        if (prev == icu::BreakIterator::DONE)
            return std::string(utf8);
        start = prev;
    }
    return toUtf8(text.tempSubString(start));
}

void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string trimmed(std::string_view utf8) {
    icu::UnicodeString text = toUnicode(utf8);
    int32_t start = 0;
    int32_t end = text.length();
    while (start < end) {
        UChar32 c = text.char32At(start);
        if (!u_isUWhiteSpace(c))
            break;
        start += U16_LENGTH(c);
    }
    while (end > start) {
        int32_t prevStart = text.moveIndex32(end, -1);
        if (!u_isUWhiteSpace(text.char32At(prevStart)))
            break;
        end = prevStart;
    }
    if (start == 0 && end == text.length())
        return std::string(utf8);
    return toUtf8(text.tempSubString(start, end - start));
}

bool isInvisible(UChar32 codePoint) {
    return codePoint >= 0x80 && (u_charType(codePoint) == U_FORMAT_CHAR ||
                                 u_hasBinaryProperty(codePoint, UCHAR_DEFAULT_IGNORABLE_CODE_POINT));
}

std::string withoutInvisibles(std::string_view utf8) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(utf8.data());
    const auto length = static_cast<int32_t>(utf8.size());
    std::string out;
    out.reserve(utf8.size());
    for (int32_t i = 0; i < length;) {
        const int32_t start = i;
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        if (c < 0 || !isInvisible(c))
            out.append(utf8.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
    }
    return out;
}

bool isBlank(std::string_view utf8) {
    return trimmed(utf8).empty();
}

std::string_view trimmedWhere(std::string_view utf8, bool (*isCut)(UChar32 codePoint)) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(utf8.data());
    const auto length = static_cast<int32_t>(utf8.size());
    int32_t start = 0;
    while (start < length) {
        int32_t next = start;
        UChar32 c;
        U8_NEXT(bytes, next, length, c);
        if (c < 0 || !isCut(c))
            break;
        start = next;
    }
    int32_t end = length;
    while (end > start) {
        int32_t previous = end;
        UChar32 c;
        U8_PREV(bytes, start, previous, c);
        if (c < 0 || !isCut(c))
            break;
        end = previous;
    }
    return utf8.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
}

std::string lowercased(std::string_view utf8) {
    icu::UnicodeString text = toUnicode(utf8);
    text.toLower(icu::Locale::getRoot());
    return toUtf8(text);
}

std::string uppercased(std::string_view utf8) {
    icu::UnicodeString text = toUnicode(utf8);
    text.toUpper(icu::Locale::getRoot());
    return toUtf8(text);
}

std::string caseFolded(std::string_view utf8) {
    icu::UnicodeString text = toUnicode(utf8);
    text.foldCase(U_FOLD_CASE_DEFAULT);
    return toUtf8(text);
}

std::string foldedForSearch(std::string_view utf8) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    icu::UnicodeString text = toUnicode(utf8);
    text.foldCase(U_FOLD_CASE_DEFAULT);
    if (U_FAILURE(status))
        return toUtf8(text);
    icu::UnicodeString decomposed = nfd->normalize(text, status);
    if (U_FAILURE(status))
        return toUtf8(text);
    icu::UnicodeString out;
    for (int32_t i = 0; i < decomposed.length();) {
        UChar32 c = decomposed.char32At(i);
        if (u_charType(c) != U_NON_SPACING_MARK)
            out.append(c);
        i += U16_LENGTH(c);
    }
    return toUtf8(out);
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return caseFolded(a) == caseFolded(b);
}

bool containsIgnoringCase(std::string_view haystack, std::string_view needle) {
    if (needle.empty())
        return true;
    return caseFolded(haystack).find(caseFolded(needle)) != std::string::npos;
}

} // namespace kivro::text
