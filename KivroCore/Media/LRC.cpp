#include "KivroCore/Media/LRC.h"

#include "KivroCore/Text/Unicode.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace kivro::LRC {

namespace {

// The length of the line break at `at`, or 0 when there is none: LF, VT, FF, CR, CR LF, NEL,
// LINE SEPARATOR and PARAGRAPH SEPARATOR.
std::size_t breakLength(std::string_view text, std::size_t at) {
    const auto c = static_cast<unsigned char>(text[at]);
    if (c == '\n' || c == '\v' || c == '\f')
        return 1;
    if (c == '\r')
        return at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1;
    if (c == 0xC2 && at + 1 < text.size() && static_cast<unsigned char>(text[at + 1]) == 0x85)
        return 2;
    if (c == 0xE2 && at + 2 < text.size() && static_cast<unsigned char>(text[at + 1]) == 0x80) {
        const auto d = static_cast<unsigned char>(text[at + 2]);
        if (d == 0xA8 || d == 0xA9)
            return 3;
    }
    return 0;
}

std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (const std::size_t n = breakLength(text, i)) {
            if (i > start)
                lines.push_back(text.substr(start, i - start));
            i += n;
            start = i;
        } else {
            ++i;
        }
    }
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// A whole decimal number: optional sign, digits with an optional fraction, optional exponent.
std::optional<double> number(std::string_view s) {
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    std::size_t digits = 0;
    while (i < s.size() && isDigit(s[i]))
        ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && isDigit(s[i]))
            ++i, ++digits;
    }
    if (digits == 0)
        return std::nullopt;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            ++i;
        std::size_t exponent = 0;
        while (i < s.size() && isDigit(s[i]))
            ++i, ++exponent;
        if (exponent == 0)
            return std::nullopt;
    }
    if (i != s.size())
        return std::nullopt;
    // from_chars takes no leading plus.
    std::string_view body = s.front() == '+' ? s.substr(1) : s;
    double value = 0;
    const auto [end, error] = std::from_chars(body.data(), body.data() + body.size(), value);
    if (error == std::errc::result_out_of_range) {
        // Far too large or too small to matter: the sign of the overflow is what counts.
        const bool negative = body.front() == '-';
        const auto e = body.find_first_of("eE");
        const bool tiny = e != std::string_view::npos && body[e + 1] == '-';
        return tiny ? 0.0 : (negative ? -HUGE_VAL : HUGE_VAL);
    }
    if (error != std::errc() || end != body.data() + body.size())
        return std::nullopt;
    return value;
}

// minutes:seconds, from the text between "[" and "]".
std::optional<double> tagTime(std::string_view tag) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= tag.size(); ++i) {
        if (i == tag.size() || tag[i] == ':') {
            if (i > start)
                pieces.push_back(tag.substr(start, i - start));
            start = i + 1;
        }
    }
    if (pieces.size() != 2)
        return std::nullopt;
    const auto minutes = number(pieces[0]);
    const auto seconds = number(pieces[1]);
    if (!minutes || !seconds)
        return std::nullopt;
    return *minutes * 60 + *seconds;
}

} // namespace

std::vector<LyricLine> parse(std::string_view text) {
    std::vector<LyricLine> out;
    for (std::string_view rest : splitLines(text)) {
        std::vector<double> times;
        while (!rest.empty() && rest.front() == '[') {
            const std::size_t close = rest.find(']');
            if (close == std::string_view::npos)
                break;
            if (const auto time = tagTime(rest.substr(1, close - 1)))
                times.push_back(*time);
            rest.remove_prefix(close + 1);
        }
        if (times.empty())
            continue;
        const std::string words = text::trimmed(rest);
        for (double time : times)
            out.push_back({time, words});
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const LyricLine& a, const LyricLine& b) { return a.time < b.time; });
    return out;
}

const LyricLine* line(double position, const std::vector<LyricLine>& lines) {
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
        if (it->time <= position)
            return it->text.empty() ? nullptr : &*it;
    }
    return nullptr;
}

} // namespace kivro::LRC
