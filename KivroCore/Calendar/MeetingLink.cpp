#include "KivroCore/Calendar/MeetingLink.h"

#include "KivroCore/Text/AsciiText.h"
#include "KivroCore/Text/UrlParts.h"

#include <algorithm>
#include <cctype>

namespace kivro {

namespace {

using text::asciiLowercased;

bool hasPrefixNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && asciiLowercased(text.substr(0, prefix.size())) == prefix;
}

// Characters that end a link in running text.
bool endsLink(unsigned char c) {
    return c <= ' ' || c == '<' || c == '>' || c == '"' || c == '\'' || c == '`' || c == 0x7f;
}

// Punctuation that closes a sentence or a bracket rather than belonging to the link.
bool isTrailingPunctuation(char c) {
    return c == '.' || c == ',' || c == ';' || c == ':' || c == '!' || c == '?' || c == ')' || c == ']' ||
           c == '}';
}

} // namespace

const std::vector<std::string>& MeetingLink::hosts() {
    static const std::vector<std::string> list = {
        "zoom.us",   "meet.google.com", "teams.microsoft.com", "teams.live.com",
        "webex.com", "whereby.com",     "facetime.apple.com",  "around.co",
    };
    return list;
}

bool MeetingLink::isMeetingLink(std::string_view url) {
    auto parts = text::UrlParts::parse(url);
    if (!parts || asciiLowercased(parts->scheme) != "https" || !parts->hasAuthority)
        return false;
    std::string host = asciiLowercased(parts->hostName());
    while (!host.empty() && host.back() == '.')
        host.pop_back();
    if (host.empty())
        return false;
    return std::ranges::any_of(hosts(), [&](const std::string& service) {
        return host == service || (host.size() > service.size() && host.ends_with(service) &&
                                   host[host.size() - service.size() - 1] == '.');
    });
}

std::vector<std::string> MeetingLink::findLinks(std::string_view text) {
    std::vector<std::string> links;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t at = std::string_view::npos;
        for (std::size_t j = i; j < text.size(); ++j) {
            char c = text[j];
            if ((c == 'h' || c == 'H') &&
                (hasPrefixNoCase(text.substr(j), "https://") || hasPrefixNoCase(text.substr(j), "http://"))) {
                // A scheme glued to a preceding word ("xhttps://") is not the start of a link.
                if (j > 0 && std::isalnum(static_cast<unsigned char>(text[j - 1])))
                    continue;
                at = j;
                break;
            }
        }
        if (at == std::string_view::npos)
            break;
        std::size_t end = at;
        while (end < text.size() && !endsLink(static_cast<unsigned char>(text[end])))
            ++end;
        std::string_view candidate = text.substr(at, end - at);
        while (!candidate.empty() && isTrailingPunctuation(candidate.back())) {
            // A closing bracket stays when the link itself opened one ("...wiki/Foo_(bar)").
            char last = candidate.back();
            char open = last == ')' ? '(' : last == ']' ? '[' : last == '}' ? '{' : 0;
            if (open && std::ranges::count(candidate, open) >= std::ranges::count(candidate, last))
                break;
            candidate.remove_suffix(1);
        }
        if (auto parts = text::UrlParts::parse(candidate); parts && !parts->hostName().empty())
            links.emplace_back(candidate);
        i = end;
    }
    return links;
}

std::optional<std::string> MeetingLink::joinURL(std::string_view urlField, std::string_view location,
                                                std::string_view notes) {
    if (!urlField.empty() && isMeetingLink(urlField))
        return std::string(urlField);
    std::string joined(location);
    if (!notes.empty()) {
        if (!joined.empty())
            joined += ' ';
        joined += notes;
    }
    if (joined.empty())
        return std::nullopt;
    for (std::string& link : findLinks(joined)) {
        if (isMeetingLink(link))
            return std::move(link);
    }
    return std::nullopt;
}

} // namespace kivro
