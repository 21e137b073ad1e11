#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace kivro {

// How dictated text is cleaned up before it is put in. In settings: its raw value.
enum class DictationStyle { verbatim, light, polish };

inline constexpr std::array<DictationStyle, 3> kAllDictationStyles = {
    DictationStyle::verbatim, DictationStyle::light, DictationStyle::polish};

std::string toString(DictationStyle style);
std::optional<DictationStyle> dictationStyleFromString(std::string_view raw);
// The label of the style's choice in Settings.
std::string label(DictationStyle style);

// A language dictation can be set to: its stored code and its label in Settings.
struct DictationLanguage {
    std::string_view code;
    std::string_view label;
};
// "auto" (detect) first, then the languages in the order Settings lists them.
const std::array<DictationLanguage, 16>& dictationLanguages();
// The label of a stored code; the code itself when it is not listed.
std::string dictationLanguageName(std::string_view code);

} // namespace kivro
