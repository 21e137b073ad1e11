#include "KivroCore/AI/DictationStyle.h"

namespace kivro {

std::string toString(DictationStyle style) {
    switch (style) {
    case DictationStyle::verbatim:
        return "verbatim";
    case DictationStyle::light:
        return "light";
    case DictationStyle::polish:
        return "polish";
    }
    return "light";
}

std::optional<DictationStyle> dictationStyleFromString(std::string_view raw) {
    for (DictationStyle style : kAllDictationStyles)
        if (toString(style) == raw)
            return style;
    return std::nullopt;
}

std::string label(DictationStyle style) {
    switch (style) {
    case DictationStyle::verbatim:
        return "Verbatim";
    case DictationStyle::light:
        return "Light: fillers and punctuation, on this computer";
    case DictationStyle::polish:
        return "Polish with AI";
    }
    return {};
}

const std::array<DictationLanguage, 16>& dictationLanguages() {
    static const std::array<DictationLanguage, 16> languages = {{
        {"auto", "Detect automatically"},
        {"en", "English"},
        {"hi", "Hindi"},
        {"ta", "Tamil"},
        {"te", "Telugu"},
        {"ml", "Malayalam"},
        {"kn", "Kannada"},
        {"bn", "Bengali"},
        {"mr", "Marathi"},
        {"es", "Spanish"},
        {"fr", "French"},
        {"de", "German"},
        {"pt", "Portuguese"},
        {"ja", "Japanese"},
        {"zh", "Chinese"},
        {"ar", "Arabic"},
    }};
    return languages;
}

std::string dictationLanguageName(std::string_view code) {
    for (const DictationLanguage& language : dictationLanguages())
        if (language.code == code)
            return std::string(language.label);
    return std::string(code);
}

} // namespace kivro
