#include "KivroCore/Memory/Capture/AppIdentity.h"
#include "KivroCore/Memory/Capture/CaptureRules.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <ostream>
#include <set>

using namespace kivro;

namespace {

struct IdentityCase {
    const char* name;
    AppIdentity facts;
    const char* expected;
};

void PrintTo(const IdentityCase& c, std::ostream* os) {
    *os << c.name;
}

class AppIdentities : public ::testing::TestWithParam<IdentityCase> {};

TEST_P(AppIdentities, ResolveToOneAppId) {
    EXPECT_EQ(GetParam().facts.appId(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Windows, AppIdentities,
    ::testing::Values(
        IdentityCase{
            "firefox_deb",
            {"firefox-esr.desktop", "firefox-esr", "Navigator", "/usr/lib/firefox-esr/firefox-esr", {}},
            "org.mozilla.firefox"},
        IdentityCase{"firefox_snap", {"firefox_firefox.desktop", "", "", "", {}}, "org.mozilla.firefox"},
        IdentityCase{"chromium", {"", "Chromium", "chromium", "", {}}, "com.google.Chrome"},
        IdentityCase{"chrome_flatpak", {"com.google.Chrome", "", "", "", {}}, "com.google.Chrome"},
        IdentityCase{"slack_by_class", {"", "Slack", "slack", "", {}}, "com.tinyspeck.slackmacgap"},
        IdentityCase{"signal_flatpak",
                     {"org.signal.Signal.desktop", "Signal", "signal", "", {}},
                     "org.whispersystems.signal-desktop"},
        IdentityCase{"telegram",
                     {"org.telegram.desktop.desktop", "TelegramDesktop", "telegram-desktop", "", {}},
                     "com.tdesktop.Telegram"},
        IdentityCase{
            "discord", {"", "discord", "discord", "/usr/share/discord/Discord", {}}, "com.hnc.Discord"},
        IdentityCase{"thunderbird_as_mail", {"", "thunderbird", "Mail", "", {}}, "com.apple.mail"},
        IdentityCase{
            "vscode", {"code.desktop", "Code", "code", "/usr/share/code/code", {}}, "com.microsoft.VSCode"},
        IdentityCase{"intellij",
                     {"jetbrains-idea.desktop", "jetbrains-idea", "jetbrains-idea", "", {}},
                     "com.jetbrains.idea"},
        IdentityCase{"gnome_terminal",
                     {"org.gnome.Terminal.desktop", "Gnome-terminal", "gnome-terminal-server", "", {}},
                     "com.apple.Terminal"},
        IdentityCase{"konsole", {"", "konsole", "konsole", "/usr/bin/konsole", {}}, "com.apple.Terminal"},
        IdentityCase{"keepassxc",
                     {"org.keepassxc.KeePassXC.desktop", "KeePassXC", "keepassxc", "", {}},
                     "com.apple.Passwords"},
        IdentityCase{
            "bitwarden_by_executable", {"", "", "", "/opt/Bitwarden/bitwarden", {}}, "com.bitwarden.desktop"},
        IdentityCase{"one_password", {"", "1Password", "1password", "", {}}, "com.1password.1password"},
        IdentityCase{"unknown_keeps_desktop_id",
                     {"org.gnome.gedit.desktop", "Gedit", "gedit", "/usr/bin/gedit", {}},
                     "org.gnome.gedit"},
        IdentityCase{"unknown_keeps_class", {"", "Gimp-2.10", "gimp-2.10", "/usr/bin/gimp", {}}, "Gimp-2.10"},
        IdentityCase{"unknown_keeps_executable", {"", "", "", "/usr/local/bin/mytool", {}}, "mytool"},
        IdentityCase{"nothing_known", {"", "", "", "", {}}, ""},
        IdentityCase{"kivro_by_class", {"", "Kivro", "kivro", "", {}}, "com.nelu.kivro"}));

TEST(AppIdentity, OwnWindowsAreAlwaysThisApp) {
    AppIdentity own{"", "SomethingElse", "whatever", "/tmp/x", static_cast<int64_t>(::getpid())};
    EXPECT_EQ(own.appId(), "com.nelu.kivro");
    EXPECT_TRUE(CaptureRules::isDeniedApp(own.appId()));
}

TEST(AppIdentity, DeniedAppsAreDeniedUnderEveryLinuxId) {
    int checked = 0;
    for (const auto& bundle : CaptureRules::deniedApps()) {
        for (const auto& id : AppIdentity::linuxIds(bundle)) {
            for (const std::string& form : {id, id + ".desktop", "/usr/bin/" + id}) {
                EXPECT_TRUE(CaptureRules::isDeniedApp(form)) << form;
                EXPECT_TRUE(CaptureRules::deniedApps().contains(AppIdentity{form, "", "", "", {}}.appId()))
                    << form;
                EXPECT_TRUE(CaptureRules::deniedApps().contains(AppIdentity{"", form, "", "", {}}.appId()))
                    << form;
            }
            std::string upper;
            for (char c : id)
                upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            EXPECT_TRUE(CaptureRules::isDeniedApp(upper)) << upper;
            ++checked;
        }
    }
    EXPECT_GT(checked, 40);
    EXPECT_FALSE(CaptureRules::isDeniedApp("gedit"));
}

TEST(AppIdentity, EveryAliasPointsAtAnAppTheListsName) {
    // A typo in a target would silently drop an app from every list.
    // Apps only lists outside the capture rules name (paste-first apps of the writing features).
    const std::set<std::string> elsewhere{"md.obsidian", "notion.id", "com.figma.Desktop"};
    for (const auto& bundle : AppIdentity::knownBundleIdentifiers()) {
        bool listed =
            CaptureRules::messagingApps().contains(bundle) || CaptureRules::browsers().contains(bundle) ||
            CaptureRules::mailApps().contains(bundle) || CaptureRules::codeApps().contains(bundle) ||
            CaptureRules::terminals().contains(bundle) || CaptureRules::deniedApps().contains(bundle) ||
            elsewhere.contains(bundle);
        EXPECT_TRUE(listed) << bundle;
        EXPECT_EQ(AppIdentity::bundleIdentifier(bundle), bundle) << "a bundle identifier stands for itself";
        EXPECT_FALSE(AppIdentity::linuxIds(bundle).empty()) << bundle;
    }
}

TEST(AppIdentity, CanonicalKeepsUnknownIdsAsGiven) {
    EXPECT_EQ(AppIdentity::canonical("Org.Example.Tool"), "Org.Example.Tool");
    EXPECT_EQ(AppIdentity::canonical("FIREFOX"), "org.mozilla.firefox");
    EXPECT_FALSE(AppIdentity::bundleIdentifier(""));
    EXPECT_FALSE(AppIdentity::bundleIdentifier("jetbrains-")) << "a prefix alone names no product";
}

} // namespace
