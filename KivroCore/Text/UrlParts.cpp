#include "KivroCore/Text/UrlParts.h"

namespace kivro::text {

namespace {

bool isAsciiAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

bool hasControlOrSpace(std::string_view text) {
    for (char c : text) {
        auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u == 0x7F)
            return true;
    }
    return false;
}

bool isHostCharacter(char c) {
    auto u = static_cast<unsigned char>(c);
    return u >= 0x80 || isAsciiAlpha(c) || isAsciiDigit(c) || c == '-' || c == '.' || c == '_' || c == '~' ||
           c == '%' || c == '!' || c == '$' || c == '&' || c == '\'' || c == '(' || c == ')' || c == '*' ||
           c == '+' || c == ',' || c == ';' || c == '=';
}

bool parseHostAndPort(std::string_view hostPort, UrlParts& out) {
    std::string_view host = hostPort;
    std::optional<std::string_view> port;
    if (hostPort.starts_with('[')) {
        auto close = hostPort.find(']');
        if (close == std::string_view::npos)
            return false;
        host = hostPort.substr(0, close + 1);
        std::string_view rest = hostPort.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':')
                return false;
            port = rest.substr(1);
        }
        for (char c : host.substr(1, host.size() - 2))
            if (!(isAsciiDigit(c) || isAsciiAlpha(c) || c == ':' || c == '.' || c == '%'))
                return false;
    } else {
        auto colon = hostPort.rfind(':');
        if (colon != std::string_view::npos) {
            host = hostPort.substr(0, colon);
            port = hostPort.substr(colon + 1);
        }
        for (char c : host)
            if (!isHostCharacter(c))
                return false;
    }
    if (port) {
        for (char c : *port)
            if (!isAsciiDigit(c))
                return false;
        out.port = std::string(*port);
    }
    out.host = std::string(host);
    return true;
}

} // namespace

std::optional<UrlParts> UrlParts::parse(std::string_view text) {
    if (text.empty() || hasControlOrSpace(text))
        return std::nullopt;
    UrlParts out;
    std::string_view rest = text;

    // A scheme is letters, digits, "+", "-" and "." after a first letter, up to the first ":".
    auto colon = rest.find(':');
    auto firstDelimiter = rest.find_first_of("/?#");
    if (colon != std::string_view::npos &&
        (firstDelimiter == std::string_view::npos || colon < firstDelimiter)) {
        std::string_view scheme = rest.substr(0, colon);
        if (scheme.empty() || !isAsciiAlpha(scheme.front()))
            return std::nullopt;
        for (char c : scheme)
            if (!(isAsciiAlpha(c) || isAsciiDigit(c) || c == '+' || c == '-' || c == '.'))
                return std::nullopt;
        out.scheme = std::string(scheme);
        rest.remove_prefix(colon + 1);
    }

    if (auto hash = rest.find('#'); hash != std::string_view::npos) {
        out.fragment = std::string(rest.substr(hash + 1));
        rest = rest.substr(0, hash);
    }
    if (auto question = rest.find('?'); question != std::string_view::npos) {
        out.query = std::string(rest.substr(question + 1));
        rest = rest.substr(0, question);
    }
    if (rest.starts_with("//")) {
        out.hasAuthority = true;
        rest.remove_prefix(2);
        auto slash = rest.find('/');
        std::string_view authority = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
        if (auto at = authority.rfind('@'); at != std::string_view::npos) {
            out.userinfo = std::string(authority.substr(0, at));
            authority.remove_prefix(at + 1);
        }
        if (!parseHostAndPort(authority, out))
            return std::nullopt;
    }
    out.path = std::string(rest);
    return out;
}

std::string UrlParts::hostName() const {
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        return host.substr(1, host.size() - 2);
    return host;
}

std::string UrlParts::toString() const {
    std::string out;
    if (!scheme.empty())
        out += scheme + ":";
    if (hasAuthority) {
        out += "//";
        if (userinfo)
            out += *userinfo + "@";
        out += host;
        if (port)
            out += ":" + *port;
    }
    out += path;
    if (query)
        out += "?" + *query;
    if (fragment)
        out += "#" + *fragment;
    return out;
}

} // namespace kivro::text
