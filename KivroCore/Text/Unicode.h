#pragma once

#include <unicode/unistr.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace kivro::text {

icu::UnicodeString toUnicode(std::string_view utf8);
std::string toUtf8(const icu::UnicodeString& text);
// Appends one code point (at most U+10FFFF) in UTF-8.
void appendUtf8(std::string& out, char32_t codePoint);

// Length in user-perceived characters (extended grapheme clusters).
std::size_t characterCount(std::string_view utf8);
// The first `count` user-perceived characters; the whole text when it is shorter.
std::string characterPrefix(std::string_view utf8, std::size_t count);
// The last `count` user-perceived characters.
std::string characterSuffix(std::string_view utf8, std::size_t count);

// Whether a character shows nothing where it stands: a format character (category Cf: the
// zero-width space, the joiners, word joiner, byte-order mark, soft hyphen, direction marks) or
// another default-ignorable one, such as the combining grapheme joiner.
bool isInvisible(UChar32 codePoint);
// The text without those characters; bytes that are not UTF-8 are kept as they are.
std::string withoutInvisibles(std::string_view utf8);

// Removes white space and new lines (the Unicode White_Space property) at both ends.
std::string trimmed(std::string_view utf8);
bool isBlank(std::string_view utf8);
// Cuts the characters for which `isCut` holds from both ends, in place on the UTF-8 bytes: bytes
// that are not UTF-8 stop the cut and stay as they are.
std::string_view trimmedWhere(std::string_view utf8, bool (*isCut)(UChar32 codePoint));

std::string lowercased(std::string_view utf8);
std::string uppercased(std::string_view utf8);
// Default Unicode case folding; equal folds mean equal ignoring case.
std::string caseFolded(std::string_view utf8);
// Case folding plus removal of diacritics (canonical decomposition, marks dropped).
std::string foldedForSearch(std::string_view utf8);

bool equalsIgnoringCase(std::string_view a, std::string_view b);
bool containsIgnoringCase(std::string_view haystack, std::string_view needle);

} // namespace kivro::text
