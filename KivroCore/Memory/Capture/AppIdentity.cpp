#include "KivroCore/Memory/Capture/AppIdentity.h"

#include "KivroCore/Text/AsciiText.h"

#include <unistd.h>

#include <map>
#include <stdexcept>

namespace kivro {

namespace {

struct AliasGroup {
    std::string_view bundleId;
    std::vector<std::string_view> linuxIds; // lower case; desktop-file ids without ".desktop"
};

// The one alias table. Where the lists name a macOS-only app (Terminal, Mail, Messages, the
// keychain and passwords apps, System Settings, the security agent, ...), its usual Linux
// counterparts are listed as aliases of it, so they are treated the same way.
const std::vector<AliasGroup>& aliasGroups() {
    static const std::vector<AliasGroup> groups{
        // Chat apps
        {"net.whatsapp.WhatsApp",
         {"whatsapp", "whatsapp-for-linux", "com.github.eneshecan.whatsappforlinux", "zapzap",
          "com.rtosta.zapzap", "whatsdesk", "whatsapp-desktop-linux"}},
        {"com.tdesktop.Telegram",
         {"org.telegram.desktop", "telegram-desktop", "telegramdesktop", "telegram",
          "telegram-desktop_telegram-desktop"}},
        {"com.tinyspeck.slackmacgap", {"slack", "com.slack.slack", "slack_slack"}},
        {"com.microsoft.teams2", {"teams-for-linux", "com.github.ismaelmartinez.teams_for_linux"}},
        {"com.microsoft.teams", {"teams", "microsoft teams - preview", "teams-insiders"}},
        {"com.hnc.Discord",
         {"discord", "com.discordapp.discord", "discord_discord", "discord-ptb", "discord-canary",
          "com.discordapp.discordcanary"}},
        {"org.whispersystems.signal-desktop",
         {"signal", "signal-desktop", "org.signal.signal", "signal-desktop_signal-desktop",
          "signal-desktop-beta"}},
        {"com.apple.MobileSMS", {"sm.puri.chatty", "chatty", "org.kde.kdeconnect.sms", "kdeconnect-sms"}},
        {"com.facebook.archon", {"caprine", "com.sindresorhus.caprine"}},

        // Browsers
        {"com.apple.Safari", {"org.gnome.epiphany", "epiphany", "epiphany-browser"}},
        {"com.google.Chrome",
         {"google-chrome", "google-chrome-stable", "google-chrome-beta", "com.google.chrome", "chromium",
          "chromium-browser", "org.chromium.chromium", "chromium_chromium"}},
        {"com.google.Chrome.canary", {"google-chrome-unstable", "com.google.chromedev"}},
        {"com.microsoft.edgemac",
         {"microsoft-edge", "microsoft-edge-stable", "microsoft-edge-beta", "microsoft-edge-dev",
          "com.microsoft.edge"}},
        {"com.brave.Browser",
         {"brave-browser", "brave-browser-stable", "brave-browser-beta", "brave_brave", "com.brave.browser"}},
        {"org.mozilla.firefox",
         {"firefox", "firefox-esr", "firefox_firefox", "firefox-developer-edition", "firefox-nightly",
          "librewolf", "io.gitlab.librewolf-community"}},
        {"com.operasoftware.Opera", {"opera", "com.opera.opera", "opera_opera"}},
        {"com.vivaldi.Vivaldi", {"vivaldi", "vivaldi-stable", "com.vivaldi.vivaldi"}},
        {"app.zen-browser.zen", {"zen", "zen-browser", "zen-alpha", "zen-beta", "app.zen_browser.zen"}},

        // Mail
        {"com.apple.mail",
         {"thunderbird", "thunderbird-esr", "org.mozilla.thunderbird", "net.thunderbird.thunderbird",
          "thunderbird_thunderbird", "evolution", "org.gnome.evolution", "geary", "org.gnome.geary", "kmail",
          "kmail2", "org.kde.kmail2", "claws-mail"}},
        {"com.microsoft.Outlook", {"prospect-mail"}},

        // Code editors
        {"com.microsoft.VSCode",
         {"code", "code-oss", "code-insiders", "code_code", "com.visualstudio.code",
          "com.visualstudio.code-oss", "visual-studio-code", "codium", "vscodium", "com.vscodium.codium"}},
        {"com.todesktop.230313mzl4w4u92", {"cursor", "co.anysphere.cursor"}},
        {"dev.zed.Zed", {"zed", "zeditor", "zed-editor"}},
        {"com.exafunction.windsurf", {"windsurf"}},
        {"com.sublimetext.4", {"sublime_text", "sublime-text", "com.sublimetext.three"}},

        // Terminals
        {"com.apple.Terminal",
         {"org.gnome.terminal",
          "gnome-terminal",
          "gnome-terminal-server",
          "org.kde.konsole",
          "konsole",
          "xterm",
          "uxterm",
          "org.gnome.console",
          "kgx",
          "xfce4-terminal",
          "org.xfce.terminal",
          "com.gexperts.tilix",
          "tilix",
          "terminator",
          "lxterminal",
          "mate-terminal",
          "qterminal",
          "urxvt",
          "rxvt",
          "rxvt-unicode",
          "terminology",
          "st",
          "st-256color",
          "x-terminal-emulator",
          "io.elementary.terminal",
          "foot",
          "org.codeberg.dnkl.foot"}},
        {"com.mitchellh.ghostty", {"ghostty"}},
        {"dev.warp.Warp-Stable", {"dev.warp.warp", "warp-terminal"}},
        {"net.kovidgoyal.kitty", {"kitty"}},
        {"org.alacritty", {"alacritty", "org.alacritty.alacritty"}},
        {"com.github.wez.wezterm", {"org.wezfurlong.wezterm", "wezterm", "wezterm-gui"}},

        // Never captured: password managers, keyrings, settings, security prompts, lock screens,
        // notification daemons and this app.
        {"com.1password.1password", {"1password", "com.onepassword.onepassword"}},
        {"com.bitwarden.desktop", {"bitwarden", "bitwarden_bitwarden"}},
        {"com.apple.keychainaccess",
         {"seahorse", "org.gnome.seahorse.application", "kwalletmanager", "kwalletmanager5",
          "org.kde.kwalletmanager5", "org.kde.kwalletmanager"}},
        {"com.apple.Passwords",
         {"keepassxc", "org.keepassxc.keepassxc", "keepass2", "keepass", "org.gnome.world.secrets",
          "gnome-passwordsafe", "enpass", "proton-pass", "me.proton.pass", "pwsafe"}},
        {"com.apple.systempreferences",
         {"gnome-control-center", "org.gnome.settings", "org.gnome.controlcenter", "systemsettings",
          "systemsettings5", "org.kde.systemsettings", "xfce4-settings-manager", "cinnamon-settings",
          "mate-control-center", "lxqt-config"}},
        {"com.apple.loginwindow", {"lightdm-gtk-greeter", "slick-greeter", "sddm-greeter", "gdm-greeter"}},
        {"com.apple.SecurityAgent",
         {"polkit-gnome-authentication-agent-1",
          "polkit-kde-authentication-agent-1",
          "org.kde.polkit-kde-authentication-agent-1",
          "polkit-mate-authentication-agent-1",
          "lxpolkit",
          "lxqt-policykit-agent",
          "xfce-polkit",
          "gcr-prompter",
          "gcr-viewer",
          "pinentry",
          "pinentry-gtk-2",
          "pinentry-gtk2",
          "pinentry-gnome3",
          "pinentry-qt",
          "pinentry-qt5",
          "pinentry-fltk",
          "ssh-askpass",
          "ksshaskpass",
          "x11-ssh-askpass",
          "gnome-ssh-askpass",
          "kdesu",
          "pkexec"}},
        {"com.apple.ScreenSaver.Engine",
         {"xscreensaver", "light-locker", "gnome-screensaver", "xfce4-screensaver", "mate-screensaver",
          "cinnamon-screensaver", "kscreenlocker_greet", "i3lock", "xsecurelock", "slock", "xlock"}},
        {"com.apple.notificationcenterui",
         {"dunst", "xfce4-notifyd", "notify-osd", "mate-notification-daemon", "lxqt-notificationd"}},
        {"com.nelu.kivro", {"kivro"}},

        // Other apps the system names
        {"md.obsidian", {"obsidian", "md.obsidian.obsidian", "obsidian_obsidian"}},
        {"notion.id", {"notion-app", "notion-app-enhanced", "notion-snap", "notion-desktop"}},
        {"com.figma.Desktop",
         {"figma-linux", "io.github.figma_linux.figma_linux", "figma-linux_figma-linux"}},
    };
    return groups;
}

// A Linux id without surrounding spaces and folders.
std::string_view withoutFolders(std::string_view id) {
    while (!id.empty() && (id.front() == ' ' || id.front() == '\t'))
        id.remove_prefix(1);
    while (!id.empty() && (id.back() == ' ' || id.back() == '\t' || id.back() == '\n' || id.back() == '\0'))
        id.remove_suffix(1);
    if (auto slash = id.rfind('/'); slash != std::string_view::npos)
        id.remove_prefix(slash + 1);
    return id;
}

std::string_view withoutDesktopSuffix(std::string_view id) {
    if (id.size() > 8 && kivro::text::asciiLowercased(id.substr(id.size() - 8)) == ".desktop")
        id.remove_suffix(8);
    return id;
}

// As the app's own id: no folders, no ".desktop".
std::string plainId(std::string_view id) {
    return std::string(withoutDesktopSuffix(withoutFolders(id)));
}

const std::map<std::string, std::string, std::less<>>& aliasIndex() {
    static const auto index = [] {
        std::map<std::string, std::string, std::less<>> out;
        auto add = [&](std::string key, std::string_view bundle) {
            auto [it, inserted] = out.emplace(std::move(key), std::string(bundle));
            if (!inserted && it->second != bundle)
                throw std::logic_error("app alias listed for two apps: " + it->first);
        };
        for (const auto& group : aliasGroups()) {
            add(kivro::text::asciiLowercased(group.bundleId), group.bundleId);
            for (auto id : group.linuxIds)
                add(std::string(id), group.bundleId);
        }
        return out;
    }();
    return index;
}

} // namespace

std::optional<std::string> AppIdentity::bundleIdentifier(std::string_view linuxId) {
    // "com.bitwarden.desktop" is an app id that merely ends like a desktop file.
    const std::string whole = kivro::text::asciiLowercased(withoutFolders(linuxId));
    const std::string key = kivro::text::asciiLowercased(withoutDesktopSuffix(whole));
    if (key.empty())
        return std::nullopt;
    const auto& index = aliasIndex();
    for (const auto& candidate : {whole, key})
        if (auto it = index.find(candidate); it != index.end())
            return it->second;
    // JetBrains IDEs name their windows and launchers "jetbrains-<product>"; every product is a
    // code editor, whatever follows.
    constexpr std::string_view jetbrains = "jetbrains-";
    if (key.size() > jetbrains.size() && key.starts_with(jetbrains))
        return "com.jetbrains." + key.substr(jetbrains.size());
    return std::nullopt;
}

std::string AppIdentity::canonical(std::string_view id) {
    return bundleIdentifier(id).value_or(std::string(id));
}

std::vector<std::string> AppIdentity::linuxIds(std::string_view bundleId) {
    std::vector<std::string> out;
    for (const auto& group : aliasGroups())
        if (group.bundleId == bundleId)
            for (auto id : group.linuxIds)
                out.emplace_back(id);
    return out;
}

std::vector<std::string> AppIdentity::knownBundleIdentifiers() {
    std::vector<std::string> out;
    for (const auto& group : aliasGroups())
        out.emplace_back(group.bundleId);
    return out;
}

std::string AppIdentity::appId() const {
    if (pid && *pid == static_cast<int64_t>(::getpid()))
        return std::string(kOwnAppId);
    const std::string_view facts[] = {desktopFileId, wmClassName, wmClassInstance, executable};
    for (auto fact : facts)
        if (auto bundle = bundleIdentifier(fact))
            return *bundle;
    for (auto fact : facts)
        if (auto own = plainId(fact); !own.empty())
            return own;
    return {};
}

} // namespace kivro
