#include "KivroCore/AI/DictationCleanup.h"

#include "KivroCore/Text/Regex.h"
#include "KivroCore/Text/Unicode.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>

#include <array>
#include <memory>

namespace kivro::DictationCleanup {

namespace {

using text::Regex;

struct Rule {
    std::unique_ptr<Regex> regex; // none when the pattern did not compile
    std::string replacement;
};

Rule rule(std::string_view pattern, uint32_t options, std::string replacement) {
    try {
        return {std::make_unique<Regex>(pattern, options), std::move(replacement)};
    } catch (const text::RegexError&) {
        return {nullptr, std::move(replacement)};
    }
}

// A rule the engine cannot apply (a pattern that did not compile, a search it gave up on) leaves
// the text as it was: clean-up never fails.
std::string apply(const Rule& r, std::string text) {
    if (!r.regex)
        return text;
    try {
        return r.regex->replaceAll(text, r.replacement);
    } catch (const text::RegexError&) {
        return text;
    }
}

const std::array<Rule, 2>& verbatimRules() {
    static const std::array<Rule, 2> rules = {
        rule(
            R"(\[[A-Z_ ]+\]|\((?:music|applause|laughter|silence|inaudible|coughs?|sighs?)\)|<\|[^|]*\|>|\*[a-z ]+\*)",
            Regex::CaseInsensitive, ""),
        rule(R"([ \t]{2,})", Regex::None, " "),
    };
    return rules;
}

const std::array<Rule, 9>& lightRules() {
    static const std::array<Rule, 9> rules = {
        rule(R"(,?[ \t]*\bnew paragraph\b[,.]?[ \t]*)", Regex::CaseInsensitive, "\n\n"),
        rule(R"(,?[ \t]*\bnew line\b[,.]?[ \t]*)", Regex::CaseInsensitive, "\n"),
        rule(R"(,?\s*\b(?:u+m+|u+h+|uhm|e+r+m+|er|a+h+|h+m+|m{2,})\b[,…]*)", Regex::CaseInsensitive, ""),
        rule(R"(\b(?!that\b|had\b)(\w+)(?:\s+\1\b)+)", Regex::CaseInsensitive, "$1"),
        rule(R"([ \t]{2,})", Regex::None, " "),
        rule(R"([ \t]+([,.!?;:]))", Regex::None, "$1"),
        rule(R"(,{2,})", Regex::None, ","),
        rule(R"(,([.!?]))", Regex::None, "$1"),
        rule(R"(^[ \t,]+|[ \t,]+$)", Regex::AnchorsMatchLines, ""),
    };
    return rules;
}

// The phrases a model invents on silence, lower case.
constexpr std::array<std::string_view, 11> kInventedPhrases = {
    "thank you",
    "thanks",
    "thanks for watching",
    "thank you for watching",
    "thank you so much for watching",
    "bye",
    "you",
    "so",
    "okay",
    "please subscribe",
    "subtitles by the amaraorg community",
};

bool isPunctuationOrSpace(UChar32 c) {
    return u_isUWhiteSpace(c) || u_ispunct(c);
}

bool isSentenceMark(UChar32 c) {
    return c == '.' || c == '!' || c == '?';
}

} // namespace

std::string verbatim(std::string_view text) {
    std::string out(text);
    for (const Rule& r : verbatimRules())
        out = apply(r, std::move(out));
    return text::trimmed(out);
}

std::string light(std::string_view text) {
    std::string out = verbatim(text);
    for (const Rule& r : lightRules())
        out = apply(r, std::move(out));
    return capitalizeSentences(text::trimmed(out));
}

bool isLikelyHallucination(std::string_view text) {
    const std::string lower = text::lowercased(text);
    const std::string_view core = text::trimmedWhere(lower, isPunctuationOrSpace);
    if (core.empty())
        return true;
    for (std::string_view phrase : kInventedPhrases)
        if (core == phrase)
            return true;
    return false;
}

std::optional<std::string> vocabularyPrompt(const std::vector<std::string>& words) {
    std::string prompt;
    std::size_t taken = 0;
    for (const std::string& word : words) {
        std::string trimmed = text::trimmed(word);
        if (trimmed.empty())
            continue;
        if (taken == kPromptWordLimit)
            break;
        if (taken > 0)
            prompt += ", ";
        prompt += trimmed;
        ++taken;
    }
    if (taken == 0)
        return std::nullopt;
    return prompt + ".";
}

std::string capitalizeSentences(std::string_view input) {
    const icu::UnicodeString source = text::toUnicode(input);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !it)
        return std::string(input);
    it->setText(source);

    // armed: the next letter starts a sentence. afterMark: a sentence mark was just written; white
    // space arms the next letter, while a letter straight after it ("notes.txt") stays as it is.
    enum class State { armed, afterMark, off };
    State state = State::armed;
    icu::UnicodeString out;
    int32_t start = it->first();
    for (int32_t end = it->next(); end != icu::BreakIterator::DONE; start = end, end = it->next()) {
        icu::UnicodeString cluster(source, start, end - start);
        const UChar32 first = cluster.char32At(0);
        if (state == State::armed && u_isalpha(first)) {
            cluster.toUpper(icu::Locale::getRoot());
            out += cluster;
            state = State::off;
            continue;
        }
        out += cluster;
        if (first == '\n')
            state = State::armed;
        else if (isSentenceMark(first))
            state = state == State::armed ? State::armed : State::afterMark;
        else if (u_isUWhiteSpace(first))
            state = state == State::afterMark ? State::armed : state;
        else
            state = State::off;
    }
    return text::toUtf8(out);
}

} // namespace kivro::DictationCleanup
