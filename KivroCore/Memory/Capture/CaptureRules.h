#pragma once

#include "KivroCore/Memory/Capture/CaptureAppKind.h"

#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace kivro {

// Which applications, web sites and windows screen memory classifies, and which it must never
// keep. Identifiers are the canonical app ids of AppIdentity (the known apps' bundle identifiers).
class CaptureRules final {
public:
    using IdSet = std::set<std::string, std::less<>>;

    static const IdSet& messagingApps();
    static const IdSet& browsers();
    static const IdSet& mailApps();
    static const IdSet& codeApps();
    static const IdSet& terminals();
    // Never captured, whatever the user's settings.
    static const IdSet& deniedApps();

    // First match wins: messaging, browser, mail, code (also any "com.jetbrains." id), terminal.
    // An id that is not in the lists is looked up as a Linux id of a known app first.
    static CaptureAppKind kind(std::string_view appId);
    // Denied under the canonical id and under every Linux id of the same app.
    static bool isDeniedApp(std::string_view appId);

    // The built-in denied hosts, the ".bank" zone and the user's extra domains (stored lower case;
    // each also denies its subdomains).
    static bool isDeniedDomain(const std::optional<std::string>& domain, const std::set<std::string>& extra);
    // A private or incognito browser window, by the markers browsers put in the title.
    static bool isPrivateWindow(std::string_view title);
    // The host of a URL text, lower case, without one leading "www."; nothing when the text is not
    // a URL with a host.
    static std::optional<std::string> domain(const std::optional<std::string>& url);
};

} // namespace kivro
