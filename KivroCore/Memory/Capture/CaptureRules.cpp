#include "KivroCore/Memory/Capture/CaptureRules.h"

#include "KivroCore/Memory/Capture/AppIdentity.h"
#include "KivroCore/Text/Unicode.h"
#include "KivroCore/Text/UrlParts.h"

#include <array>

namespace kivro {

const CaptureRules::IdSet& CaptureRules::messagingApps() {
    static const IdSet ids{"net.whatsapp.WhatsApp",
                           "ru.keepcoder.Telegram",
                           "com.tdesktop.Telegram",
                           "com.tinyspeck.slackmacgap",
                           "com.microsoft.teams2",
                           "com.microsoft.teams",
                           "com.hnc.Discord",
                           "org.whispersystems.signal-desktop",
                           "com.apple.MobileSMS",
                           "com.facebook.archon",
                           "com.readdle.smartemail-Mac.messenger"};
    return ids;
}

const CaptureRules::IdSet& CaptureRules::browsers() {
    static const IdSet ids{"com.apple.Safari",           "com.apple.SafariTechnologyPreview",
                           "com.google.Chrome",          "com.google.Chrome.canary",
                           "company.thebrowser.Browser", "com.microsoft.edgemac",
                           "com.brave.Browser",          "org.mozilla.firefox",
                           "com.operasoftware.Opera",    "com.vivaldi.Vivaldi",
                           "app.zen-browser.zen"};
    return ids;
}

const CaptureRules::IdSet& CaptureRules::mailApps() {
    static const IdSet ids{"com.apple.mail", "com.microsoft.Outlook", "com.readdle.smartemail-Mac",
                           "com.superhuman.electron"};
    return ids;
}

const CaptureRules::IdSet& CaptureRules::codeApps() {
    static const IdSet ids{"com.microsoft.VSCode", "com.todesktop.230313mzl4w4u92", "com.apple.dt.Xcode",
                           "dev.zed.Zed",          "com.exafunction.windsurf",      "com.sublimetext.4",
                           "com.panic.Nova"};
    return ids;
}

const CaptureRules::IdSet& CaptureRules::terminals() {
    static const IdSet ids{"com.apple.Terminal",    "com.googlecode.iterm2", "com.mitchellh.ghostty",
                           "dev.warp.Warp-Stable",  "net.kovidgoyal.kitty",  "org.alacritty",
                           "com.github.wez.wezterm"};
    return ids;
}

const CaptureRules::IdSet& CaptureRules::deniedApps() {
    static const IdSet ids{"com.1password.1password",
                           "com.agilebits.onepassword7",
                           "com.bitwarden.desktop",
                           "com.lastpass.LastPass",
                           "com.dashlane.dashlanephonefinal",
                           "com.apple.keychainaccess",
                           "com.apple.Passwords",
                           "com.apple.systempreferences",
                           "com.apple.loginwindow",
                           "com.apple.SecurityAgent",
                           "com.apple.ScreenSaver.Engine",
                           "com.apple.UserNotificationCenter",
                           "com.apple.notificationcenterui",
                           "com.nelu.kivro"};
    return ids;
}

namespace {

std::optional<CaptureAppKind> listedKind(std::string_view id) {
    if (CaptureRules::messagingApps().contains(id))
        return CaptureAppKind::messaging;
    if (CaptureRules::browsers().contains(id))
        return CaptureAppKind::browser;
    if (CaptureRules::mailApps().contains(id))
        return CaptureAppKind::mail;
    if (CaptureRules::codeApps().contains(id) || id.starts_with("com.jetbrains."))
        return CaptureAppKind::code;
    if (CaptureRules::terminals().contains(id))
        return CaptureAppKind::terminal;
    return std::nullopt;
}

constexpr std::array<std::string_view, 16> kDeniedDomainWords{
    "bank",     "netbanking", "paypal",   "zerodha", "groww",  "upstox",  "robinhood",     "schwab",
    "fidelity", "vanguard",   "coinbase", "binance", "kraken", "mychart", "patientportal", "healthrecords"};

constexpr std::array<std::string_view, 6> kPrivateWindowMarkers{
    "private browsing", "incognito", "inprivate", "private window", "\xE2\x80\x94 private", "- private"};

} // namespace

CaptureAppKind CaptureRules::kind(std::string_view appId) {
    if (auto kind = listedKind(appId))
        return *kind;
    if (auto bundle = AppIdentity::bundleIdentifier(appId); bundle && *bundle != appId)
        if (auto kind = listedKind(*bundle))
            return *kind;
    return CaptureAppKind::generic;
}

bool CaptureRules::isDeniedApp(std::string_view appId) {
    if (deniedApps().contains(appId))
        return true;
    auto bundle = AppIdentity::bundleIdentifier(appId);
    return bundle && deniedApps().contains(*bundle);
}

bool CaptureRules::isDeniedDomain(const std::optional<std::string>& domain,
                                  const std::set<std::string>& extra) {
    if (!domain)
        return false;
    std::string d = text::lowercased(*domain);
    if (d.empty())
        return false;
    for (const auto& e : extra)
        if (!e.empty() &&
            (d == e || (d.size() > e.size() && d.ends_with(e) && d[d.size() - e.size() - 1] == '.')))
            return true;
    if (d.ends_with(".bank"))
        return true;
    for (auto word : kDeniedDomainWords)
        if (d.find(word) != std::string::npos)
            return true;
    return false;
}

bool CaptureRules::isPrivateWindow(std::string_view title) {
    std::string low = text::lowercased(title);
    for (auto marker : kPrivateWindowMarkers)
        if (low.find(marker) != std::string::npos)
            return true;
    return false;
}

std::optional<std::string> CaptureRules::domain(const std::optional<std::string>& url) {
    if (!url)
        return std::nullopt;
    auto parts = text::UrlParts::parse(*url);
    if (!parts || !parts->hasAuthority)
        return std::nullopt;
    std::string host = text::lowercased(parts->hostName());
    if (host.empty())
        return std::nullopt;
    if (host.starts_with("www."))
        host.erase(0, 4);
    return host;
}

} // namespace kivro
