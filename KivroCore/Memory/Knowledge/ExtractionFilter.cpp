#include "KivroCore/Memory/Knowledge/ExtractionFilter.h"

#include "KivroCore/Text/Unicode.h"

namespace kivro::ExtractionFilter {

namespace {

bool intentMatches(std::string_view text) {
    try {
        return intent().matches(text);
    } catch (const text::RegexError&) {
        // The engine gave up on an enormous text: judge it by its flow phrases alone.
        return false;
    }
}

bool isFeedSite(const std::optional<std::string>& domain) {
    if (!domain)
        return false;
    for (std::string_view site : feedSites)
        if (domain->find(site) != std::string::npos)
            return true;
    return false;
}

} // namespace

const text::Regex& intent() {
    static const text::Regex regex(
        "(?i)\\b(todo|to-do|to do|remind|deadline|due|by (?:mon|tues|wednes|thurs|fri|satur|sun)day|by "
        "tomorrow|by eod|asap|follow[ -]up|can you|could you|please|i'll|i will|will send|let me know|action "
        "item|don't forget)\\b");
    return regex;
}

bool hasFlow(std::string_view text) {
    const std::string lowered = text::lowercased(text);
    for (std::string_view phrase : flowPhrases)
        if (lowered.find(phrase) != std::string::npos)
            return true;
    return false;
}

bool isCandidate(CaptureAppKind appKind, const std::optional<std::string>& domain, std::string_view text) {
    switch (appKind) {
    case CaptureAppKind::messaging:
    case CaptureAppKind::mail:
        return true;
    case CaptureAppKind::browser:
        if (isFeedSite(domain))
            return false;
        return hasFlow(text) || intentMatches(text);
    case CaptureAppKind::code:
    case CaptureAppKind::terminal:
        return text.find("TODO:") != std::string_view::npos;
    case CaptureAppKind::generic:
        return intentMatches(text) || hasFlow(text);
    }
    return false;
}

} // namespace kivro::ExtractionFilter
