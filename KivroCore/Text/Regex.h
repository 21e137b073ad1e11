#pragma once

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kivro::text {

class RegexError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A range in UTF-16 code units, the unit ICU patterns report.
struct Utf16Range {
    int32_t location = 0;
    int32_t length = 0;
    int32_t end() const { return location + length; }
    bool operator==(const Utf16Range&) const = default;
};

// One match: the range of the whole match (group 0) and of every capture group; a group that
// took no part in the match has no range.
class RegexMatch final {
public:
    RegexMatch(icu::UnicodeString text, std::vector<std::optional<Utf16Range>> groups)
        : m_text(std::move(text)), m_groups(std::move(groups)) {}

    Utf16Range range() const { return *m_groups[0]; }
    std::optional<Utf16Range> range(std::size_t group) const;
    std::size_t groupCount() const { return m_groups.size() - 1; }
    // The text of a group; empty when the group did not take part.
    std::string group(std::size_t index = 0) const;
    std::optional<std::string> optionalGroup(std::size_t index) const;

private:
    icu::UnicodeString m_text;
    std::vector<std::optional<Utf16Range>> m_groups;
};

// An ICU regular expression, compiled once and safe to use from several threads. Every search
// throws RegexError when the engine gives up (for example its backtracking stack is exhausted),
// so no caller mistakes a failed search for "no match".
class Regex final {
public:
    enum Option : uint32_t {
        None = 0,
        CaseInsensitive = UREGEX_CASE_INSENSITIVE,
        DotMatchesLineSeparators = UREGEX_DOTALL,
        AnchorsMatchLines = UREGEX_MULTILINE,
        AllowCommentsAndWhitespace = UREGEX_COMMENTS,
        UseUnicodeWordBoundaries = UREGEX_UWORD,
    };

    // Throws RegexError when the pattern does not compile.
    explicit Regex(std::string_view pattern, uint32_t options = None);

    bool matches(std::string_view text) const; // a match anywhere
    std::optional<RegexMatch> firstMatch(std::string_view text) const;
    std::optional<RegexMatch> firstMatchUtf16(const icu::UnicodeString& text, int32_t from = 0) const;
    std::vector<RegexMatch> allMatches(std::string_view text) const;
    std::vector<RegexMatch> allMatchesUtf16(const icu::UnicodeString& text) const;
    // Goes through the matches as `next` directs: it is handed each match and returns where the
    // search goes on (at least one past the match's start; its end gives the usual next match), or
    // nothing to stop. One matcher serves the whole walk.
    void walkMatchesUtf16(const icu::UnicodeString& text,
                          const std::function<std::optional<int32_t>(const RegexMatch&)>& next) const;

    // Replaces every match with a template in which "$1" names a group and "\$" is a dollar.
    std::string replaceAll(std::string_view text, std::string_view replacementTemplate) const;
    icu::UnicodeString replaceAllUtf16(const icu::UnicodeString& text,
                                       const icu::UnicodeString& replacementTemplate) const;

    const std::string& pattern() const { return m_pattern; }

private:
    std::unique_ptr<icu::RegexMatcher> matcher(const icu::UnicodeString& text) const;

    std::string m_pattern;
    std::shared_ptr<const icu::RegexPattern> m_compiled;
};

} // namespace kivro::text
