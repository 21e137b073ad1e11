#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kivro::text {

// The pieces of an absolute URL or network-path reference ("//host/path"), split without
// decoding, so that putting them back together gives the original text.
struct UrlParts {
    std::string scheme; // without ":"; empty for "//host" references and relative references
    bool hasAuthority = false;
    std::optional<std::string> userinfo; // before "@", when present
    std::string host;                    // an IPv6 literal keeps its brackets
    std::optional<std::string> port;     // digits after ":"
    std::string path;
    std::optional<std::string> query;    // after "?", without it
    std::optional<std::string> fragment; // after "#", without it

    // Nothing when the text is not a URL: white space or control characters, a bad scheme, a port
    // that is not a number, or a host with characters no host has.
    static std::optional<UrlParts> parse(std::string_view text);

    // The host without IPv6 brackets; empty when there is no authority.
    std::string hostName() const;
    std::string toString() const;
};

} // namespace kivro::text
