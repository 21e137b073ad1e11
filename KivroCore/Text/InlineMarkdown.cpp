#include "KivroCore/Text/InlineMarkdown.h"

#include "KivroCore/Text/AsciiText.h"
#include "KivroCore/Text/UrlParts.h"

#include <array>
#include <cctype>

namespace kivro::text {

namespace {

// Formats nest this deep at most; deeper markers are shown as written.
constexpr int kMaxDepth = 4;

void escapeInto(std::string& out, char c) {
    switch (c) {
    case '&':
        out += "&amp;";
        break;
    case '<':
        out += "&lt;";
        break;
    case '>':
        out += "&gt;";
        break;
    case '"':
        out += "&quot;";
        break;
    case '\'':
        out += "&#39;";
        break;
    case '\n':
        out += "<br>";
        break;
    case '\r':
        break;
    default:
        out += c;
    }
}

bool isWordChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || static_cast<unsigned char>(c) >= 0x80;
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

class Renderer {
public:
    explicit Renderer(std::string_view text) : m_text(text) {}

    std::string render() {
        std::string out;
        out.reserve(m_text.size() + m_text.size() / 8);
        run(out, 0, m_text.size(), 0);
        return out;
    }

private:
    enum Marker {
        code,
        strong,
        strongUnderscore,
        emphasis,
        emphasisUnderscore,
        linkMiddle,
        linkClose,
        count
    };

    struct Search {
        bool valid = false;
        std::size_t from = 0;
        std::size_t result = std::string_view::npos;
    };

    // The first `token` at or after `from` and before `end`. Each marker remembers its last
    // search: a later search starting between that start and its result has the same result, which
    // keeps the whole linear however many openers precede one closer.
    std::size_t find(Marker marker, std::string_view token, std::size_t from, std::size_t end) {
        Search& last = m_last[marker];
        std::size_t at;
        if (last.valid && from >= last.from && from <= last.result) {
            at = last.result;
        } else {
            at = m_text.find(token, from);
            last = {true, from, at};
        }
        return at != std::string_view::npos && at < end ? at : std::string_view::npos;
    }

    void run(std::string& out, std::size_t i, std::size_t end, int depth) {
        while (i < end) {
            const char c = m_text[i];
            if (c == '`') {
                if (std::size_t close = find(code, "`", i + 1, end);
                    close != std::string_view::npos && close > i + 1) {
                    out += "<code>";
                    for (std::size_t k = i + 1; k < close; ++k)
                        escapeInto(out, m_text[k]);
                    out += "</code>";
                    i = close + 1;
                    continue;
                }
            } else if (depth < kMaxDepth && (c == '*' || c == '_') && i + 1 < end && m_text[i + 1] == c) {
                const bool underscore = c == '_';
                const std::string_view token = underscore ? "__" : "**";
                if (i + 2 < end && !isSpace(m_text[i + 2]) &&
                    (!underscore || i == 0 || !isWordChar(m_text[i - 1]))) {
                    std::size_t close = find(underscore ? strongUnderscore : strong, token, i + 2, end);
                    if (close != std::string_view::npos && close > i + 2 && !isSpace(m_text[close - 1])) {
                        out += "<b>";
                        run(out, i + 2, close, depth + 1);
                        out += "</b>";
                        i = close + 2;
                        continue;
                    }
                }
            } else if (depth < kMaxDepth && (c == '*' || c == '_')) {
                const bool underscore = c == '_';
                if (i + 1 < end && !isSpace(m_text[i + 1]) &&
                    (!underscore || i == 0 || !isWordChar(m_text[i - 1]))) {
                    std::size_t close =
                        find(underscore ? emphasisUnderscore : emphasis, underscore ? "_" : "*", i + 1, end);
                    if (close != std::string_view::npos && close > i + 1 && !isSpace(m_text[close - 1]) &&
                        (!underscore || close + 1 >= m_text.size() || !isWordChar(m_text[close + 1]))) {
                        out += "<i>";
                        run(out, i + 1, close, depth + 1);
                        out += "</i>";
                        i = close + 1;
                        continue;
                    }
                }
            } else if (c == '[' && depth < kMaxDepth) {
                if (std::size_t middle = find(linkMiddle, "](", i + 1, end);
                    middle != std::string_view::npos) {
                    std::size_t close = find(linkClose, ")", middle + 2, end);
                    if (close != std::string_view::npos) {
                        std::string_view url = m_text.substr(middle + 2, close - middle - 2);
                        auto parts = UrlParts::parse(url);
                        const std::string scheme = parts ? asciiLowercased(parts->scheme) : std::string();
                        if (parts && (scheme == "http" || scheme == "https") && !parts->hostName().empty()) {
                            out += "<a href=\"";
                            for (char u : url)
                                escapeInto(out, u);
                            out += "\">";
                            run(out, i + 1, middle, depth + 1);
                            out += "</a>";
                            i = close + 1;
                            continue;
                        }
                    }
                }
            }
            escapeInto(out, c);
            ++i;
        }
    }

    std::string_view m_text;
    std::array<Search, count> m_last{};
};

} // namespace

std::string inlineMarkdownToHtml(std::string_view markdown) {
    return Renderer(markdown).render();
}

} // namespace kivro::text
