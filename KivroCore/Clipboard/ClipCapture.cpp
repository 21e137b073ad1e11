#include "KivroCore/Clipboard/ClipCapture.h"

#include "KivroCore/Text/AsciiText.h"

#include "KivroCore/Text/Unicode.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cctype>
#include <vector>

namespace kivro::ClipCapture {

namespace {

bool startsWithIgnoringAsciiCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    return true;
}

std::optional<std::string> percentDecoded(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        const int high = i + 1 < text.size() ? kivro::text::hexValue(text[i + 1]) : -1;
        const int low = i + 2 < text.size() ? kivro::text::hexValue(text[i + 2]) : -1;
        if (high < 0 || low < 0)
            return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

// The local path of one "file:" URL: no host or "localhost", an absolute path, no NUL.
std::optional<std::string> localPath(std::string_view url) {
    if (!startsWithIgnoringAsciiCase(url, "file:"))
        return std::nullopt;
    std::string_view rest = url.substr(5);
    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        const std::size_t slash = rest.find('/');
        if (slash == std::string_view::npos)
            return std::nullopt;
        const std::string_view host = rest.substr(0, slash);
        if (!host.empty() && host != "localhost")
            return std::nullopt;
        rest.remove_prefix(slash);
    }
    if (!rest.starts_with('/'))
        return std::nullopt;
    if (const std::size_t cut = rest.find_first_of("?#"); cut != std::string_view::npos)
        rest = rest.substr(0, cut);
    auto path = percentDecoded(rest);
    if (!path || path->find('\0') != std::string::npos)
        return std::nullopt;
    return repairedUtf8(*path);
}

} // namespace

std::optional<std::string> filePaths(std::string_view uriList) {
    constexpr std::size_t limit = ClipItem::maxTextCharacters;
    std::string joined;
    bool any = false;
    // Every line is still checked once the kept paths are full: a list with one web address is
    // text, however late it comes.
    bool full = false;
    std::size_t characters = 0;
    std::size_t start = 0;
    while (start < uriList.size()) {
        std::size_t end = uriList.find('\n', start);
        if (end == std::string_view::npos)
            end = uriList.size();
        std::string_view line = uriList.substr(start, end - start);
        start = end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.remove_suffix(1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t'))
            line.remove_prefix(1);
        if (line.empty() || line.starts_with('#'))
            continue;
        auto path = localPath(line);
        if (!path)
            return std::nullopt;
        if (!full) {
            // A line break is a character of its own: no path's last character joins it.
            const std::size_t added = text::characterCount(*path) + (any ? 1 : 0);
            if (characters + added <= limit) {
                if (any)
                    joined += '\n';
                joined += *path;
                characters += added;
            } else {
                if (!any)
                    joined = text::characterPrefix(*path, limit);
                full = true;
            }
        }
        any = true;
    }
    if (!any)
        return std::nullopt;
    return joined;
}

bool isWebAddress(std::string_view text) {
    std::string_view rest;
    if (startsWithIgnoringAsciiCase(text, "https:"))
        rest = text.substr(6);
    else if (startsWithIgnoringAsciiCase(text, "http:"))
        rest = text.substr(5);
    else
        return false;
    const auto* bytes = reinterpret_cast<const uint8_t*>(rest.data());
    const auto length = static_cast<int32_t>(rest.size());
    for (int32_t i = 0; i < length;) {
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        if (c < 0 || u_isUWhiteSpace(c) || u_iscntrl(c))
            return false;
    }
    return true;
}

std::optional<ClipItem::Kind> textKind(std::string_view text) {
    const std::string_view trimmed =
        text::trimmedWhere(text, [](UChar32 c) -> bool { return u_isUWhiteSpace(c); });
    if (trimmed.empty())
        return std::nullopt;
    return isWebAddress(trimmed) ? ClipItem::Kind::link : ClipItem::Kind::text;
}

std::string repairedUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    const auto length = static_cast<int32_t>(std::min<std::size_t>(bytes.size(), INT32_MAX));
    for (int32_t i = 0; i < length;) {
        const int32_t at = i;
        UChar32 c;
        U8_NEXT(data, i, length, c);
        if (c < 0)
            text::appendUtf8(out, 0xFFFD);
        else
            out.append(bytes.substr(static_cast<std::size_t>(at), static_cast<std::size_t>(i - at)));
    }
    return out;
}

std::string keptText(std::string_view raw) {
    constexpr std::size_t limit = ClipItem::maxTextCharacters;
    // A character is rarely longer than 32 bytes; the window is widened until it holds one
    // character more than is kept, so the last kept character is never cut by the window.
    for (std::size_t window = limit * 32;; window *= 4) {
        if (window >= raw.size())
            return text::characterPrefix(repairedUtf8(raw), limit);
        std::size_t end = window;
        while (end > 0 && (static_cast<unsigned char>(raw[end]) & 0xC0) == 0x80)
            --end;
        const std::string head = repairedUtf8(raw.substr(0, end));
        if (text::characterCount(head) > limit)
            return text::characterPrefix(head, limit);
    }
}

} // namespace kivro::ClipCapture
