#include "KivroCore/Text/Regex.h"

#include "KivroCore/Text/Unicode.h"

#include <algorithm>

namespace kivro::text {

namespace {
// The engine's default 8 MB backtracking stack runs out on a megabyte of text with simple
// patterns; a larger bound keeps such texts matchable while a runaway still stops, as does the
// bound on work per search (engine steps, roughly milliseconds).
constexpr int32_t kStackLimitBytes = 256 * 1024 * 1024;
constexpr int32_t kTimeLimitSteps = 3000;
} // namespace

std::optional<Utf16Range> RegexMatch::range(std::size_t group) const {
    return group < m_groups.size() ? m_groups[group] : std::nullopt;
}

std::string RegexMatch::group(std::size_t index) const {
    return optionalGroup(index).value_or(std::string());
}

std::optional<std::string> RegexMatch::optionalGroup(std::size_t index) const {
    auto r = range(index);
    if (!r)
        return std::nullopt;
    return toUtf8(m_text.tempSubString(r->location, r->length));
}

Regex::Regex(std::string_view pattern, uint32_t options) : m_pattern(pattern) {
    UParseError parseError{};
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexPattern> compiled(
        icu::RegexPattern::compile(toUnicode(pattern), options, parseError, status));
    if (U_FAILURE(status) || !compiled)
        throw RegexError("invalid regular expression (" + std::string(u_errorName(status)) +
                         "): " + m_pattern);
    m_compiled = std::move(compiled);
}

std::unique_ptr<icu::RegexMatcher> Regex::matcher(const icu::UnicodeString& text) const {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexMatcher> m(m_compiled->matcher(text, status));
    if (U_FAILURE(status) || !m)
        throw RegexError("cannot create a matcher for: " + m_pattern);
    m->setStackLimit(kStackLimitBytes, status);
    m->setTimeLimit(kTimeLimitSteps, status);
    return m;
}

namespace {
// The engine can give up part way (its backtracking stack is bounded); a caller that masks
// secrets must hear of it rather than see fewer matches.
void throwOnEngineFailure(UErrorCode status, const std::string& pattern) {
    if (U_FAILURE(status))
        throw RegexError("regular expression failed (" + std::string(u_errorName(status)) + "): " + pattern);
}

RegexMatch currentMatch(const icu::UnicodeString& text, icu::RegexMatcher& m) {
    UErrorCode status = U_ZERO_ERROR;
    std::vector<std::optional<Utf16Range>> groups;
    for (int32_t g = 0; g <= m.groupCount(); ++g) {
        int32_t start = m.start(g, status);
        int32_t end = m.end(g, status);
        if (U_FAILURE(status) || start < 0)
            groups.emplace_back(std::nullopt);
        else
            groups.emplace_back(Utf16Range{start, end - start});
    }
    return RegexMatch(text, std::move(groups));
}
} // namespace

bool Regex::matches(std::string_view text) const {
    icu::UnicodeString u = toUnicode(text);
    UErrorCode status = U_ZERO_ERROR;
    bool found = matcher(u)->find(0, status);
    throwOnEngineFailure(status, m_pattern);
    return found;
}

std::optional<RegexMatch> Regex::firstMatch(std::string_view text) const {
    return firstMatchUtf16(toUnicode(text));
}

std::optional<RegexMatch> Regex::firstMatchUtf16(const icu::UnicodeString& text, int32_t from) const {
    if (from < 0 || from > text.length())
        return std::nullopt;
    auto m = matcher(text);
    UErrorCode status = U_ZERO_ERROR;
    bool found = m->find(from, status);
    throwOnEngineFailure(status, m_pattern);
    if (!found)
        return std::nullopt;
    return currentMatch(text, *m);
}

std::vector<RegexMatch> Regex::allMatches(std::string_view text) const {
    return allMatchesUtf16(toUnicode(text));
}

std::vector<RegexMatch> Regex::allMatchesUtf16(const icu::UnicodeString& text) const {
    std::vector<RegexMatch> out;
    auto m = matcher(text);
    UErrorCode status = U_ZERO_ERROR;
    while (m->find(status))
        out.push_back(currentMatch(text, *m));
    throwOnEngineFailure(status, m_pattern);
    return out;
}

void Regex::walkMatchesUtf16(const icu::UnicodeString& text,
                             const std::function<std::optional<int32_t>(const RegexMatch&)>& next) const {
    auto m = matcher(text);
    for (int32_t from = 0; from <= text.length();) {
        UErrorCode status = U_ZERO_ERROR;
        const bool found = m->find(from, status);
        throwOnEngineFailure(status, m_pattern);
        if (!found)
            return;
        const RegexMatch match = currentMatch(text, *m);
        const auto resume = next(match);
        if (!resume)
            return;
        from = std::max(*resume, match.range().location + 1);
    }
}

std::string Regex::replaceAll(std::string_view text, std::string_view replacementTemplate) const {
    return toUtf8(replaceAllUtf16(toUnicode(text), toUnicode(replacementTemplate)));
}

icu::UnicodeString Regex::replaceAllUtf16(const icu::UnicodeString& text,
                                          const icu::UnicodeString& replacementTemplate) const {
    auto m = matcher(text);
    UErrorCode status = U_ZERO_ERROR;
    // RegexMatcher::replaceAll drops a failure of its inner search, so the loop is spelled out.
    icu::UnicodeString out;
    while (m->find(status)) {
        m->appendReplacement(out, replacementTemplate, status);
        if (U_FAILURE(status))
            throw RegexError("bad replacement template for: " + m_pattern);
    }
    throwOnEngineFailure(status, m_pattern);
    m->appendTail(out);
    return out;
}

} // namespace kivro::text
