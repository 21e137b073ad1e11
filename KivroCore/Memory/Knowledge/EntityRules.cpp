#include "KivroCore/Memory/Knowledge/EntityRules.h"

#include "KivroCore/Text/Unicode.h"

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <vector>

namespace kivro::EntityRules {

namespace {

bool isWordCharacter(UChar32 c) {
    int8_t type = u_charType(c);
    return (U_GET_GC_MASK(c) & (U_GC_L_MASK | U_GC_M_MASK)) != 0 || type == U_DECIMAL_DIGIT_NUMBER;
}

// Case and diacritics folded like the platform's insensitive comparison: fold, decompose, drop the
// non-spacing marks, compose again.
icu::UnicodeString folded(std::string_view name) {
    icu::UnicodeString text = text::toUnicode(name);
    text.foldCase(U_FOLD_CASE_DEFAULT);
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    if (U_FAILURE(status))
        return text;
    icu::UnicodeString decomposed = nfd->normalize(text, status);
    if (U_FAILURE(status))
        return text;
    icu::UnicodeString stripped;
    for (int32_t i = 0; i < decomposed.length();) {
        UChar32 c = decomposed.char32At(i);
        if (u_charType(c) != U_NON_SPACING_MARK)
            stripped.append(c);
        i += U16_LENGTH(c);
    }
    icu::UnicodeString composed = nfc->normalize(stripped, status);
    return U_FAILURE(status) ? stripped : composed;
}

std::vector<std::string> words(std::string_view name) {
    std::vector<std::string> out;
    std::string n = normalize(name);
    std::size_t start = 0;
    while (start < n.size()) {
        std::size_t end = n.find(' ', start);
        if (end == std::string::npos)
            end = n.size();
        if (end > start)
            out.push_back(n.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

std::string capitalized(const std::vector<std::string>& list) {
    std::string out;
    for (const std::string& word : list) {
        if (!out.empty())
            out += ' ';
        icu::UnicodeString text = text::toUnicode(word);
        text.toLower(icu::Locale::getRoot());
        text.toTitle(nullptr, icu::Locale::getRoot());
        out += text::toUtf8(text);
    }
    return out;
}

bool isAllNumeric(const icu::UnicodeString& text) {
    for (int32_t i = 0; i < text.length();) {
        UChar32 c = text.char32At(i);
        if ((U_GET_GC_MASK(c) & U_GC_N_MASK) == 0)
            return false;
        i += U16_LENGTH(c);
    }
    return true;
}

} // namespace

const std::set<std::string, std::less<>>& genericNames() {
    static const std::set<std::string, std::less<>> names = {
        "you",      "me",           "team",          "everyone", "all",   "admin",   "support", "unknown",
        "whatsapp", "telegram",     "slack",         "teams",    "group", "channel", "general", "bot",
        "system",   "notification", "notifications", "someone",  "user",  "customer"};
    return names;
}

std::string normalize(std::string_view name) {
    icu::UnicodeString text = folded(name);
    icu::UnicodeString out;
    icu::UnicodeString piece;
    auto flush = [&] {
        if (piece.isEmpty())
            return;
        if (!out.isEmpty())
            out.append(u' ');
        out.append(piece);
        piece.remove();
    };
    for (int32_t i = 0; i < text.length();) {
        UChar32 c = text.char32At(i);
        if (isWordCharacter(c))
            piece.append(c);
        else
            flush();
        i += U16_LENGTH(c);
    }
    flush();
    return text::toUtf8(out);
}

bool isNoise(std::string_view name) {
    std::string n = normalize(name);
    if (text::characterCount(n) < 2)
        return true;
    if (genericNames().contains(n))
        return true;
    return isAllNumeric(text::toUnicode(n));
}

std::optional<std::string> mightBeSame(std::string_view a, std::string_view b) {
    std::vector<std::string> ta = words(a);
    std::vector<std::string> tb = words(b);
    if (ta.empty() || tb.empty() || ta == tb)
        return std::nullopt;
    const std::vector<std::string>& shortList = tb.size() < ta.size() ? tb : ta;
    const std::vector<std::string>& longList = tb.size() < ta.size() ? ta : tb;
    if (shortList.size() < longList.size()) {
        bool sameFirst = shortList.front() == longList.front();
        bool allInLong = std::ranges::all_of(shortList, [&](const std::string& w) {
            return std::ranges::find(longList, w) != longList.end();
        });
        if (sameFirst && allInLong && text::characterCount(shortList.front()) >= 3)
            return "\"" + capitalized(shortList) + "\" could be short for \"" + capitalized(longList) + "\"";
        return std::nullopt;
    }
    if (shortList.size() >= 2) {
        const std::string& firstA = ta.front();
        const std::string& firstB = tb.front();
        bool oneIsInitial = text::characterCount(firstA) == 1 || text::characterCount(firstB) == 1;
        bool sameStart = text::characterPrefix(firstA, 1) == text::characterPrefix(firstB, 1);
        if (ta.back() == tb.back() && oneIsInitial && sameStart)
            return "Same surname and initial";
    }
    return std::nullopt;
}

} // namespace kivro::EntityRules
