#include "KivroCore/Support/DesktopEntry.h"

#include "TestEnv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

using namespace kivro;

// The fuzz corpus doubles as the table: every file reads without harm, with the expected name
// and icon.
TEST(DesktopEntry, ReadsTheEntrysNameAndIconFromEveryCorpusFile) {
    using Both = std::pair<std::optional<std::string>, std::optional<std::string>>;
    const std::map<std::string, Both> expected{
        {"plain.desktop", {"Notes", "notes"}},
        {"action-first.desktop", {"Spaced Notes", "/opt/notes/Notes Icon.png"}},
        {"empty-name.desktop", {std::nullopt, std::nullopt}},
        {"binary.desktop", {std::nullopt, std::nullopt}},
        {"no-group.desktop", {std::nullopt, std::nullopt}},
    };
    int read = 0;
    for (const auto& file :
         std::filesystem::directory_iterator(test::sourceDir() / "tests/fuzz/corpus/DesktopEntry")) {
        const std::string contents = test::readFile(file.path());
        const Both both{DesktopEntry::name(contents), DesktopEntry::icon(contents)};
        if (auto it = expected.find(file.path().filename().string()); it != expected.end()) {
            EXPECT_EQ(both, it->second) << file.path();
        }
        ++read;
    }
    EXPECT_GE(read, static_cast<int>(expected.size()));
}

TEST(DesktopEntry, ALongNameIsCut) {
    const auto name = DesktopEntry::name("[Desktop Entry]\nName=" + std::string(1000, 'x'));
    ASSERT_TRUE(name);
    EXPECT_EQ(name->size(), 256u);
}

TEST(DesktopEntry, AnIconTooLongForAnyPathIsNone) {
    EXPECT_EQ(DesktopEntry::icon("[Desktop Entry]\nIcon=/" + std::string(4095, 'x')),
              "/" + std::string(4095, 'x'));
    EXPECT_EQ(DesktopEntry::icon("[Desktop Entry]\nIcon=/" + std::string(4096, 'x')), std::nullopt);
}

TEST(DesktopEntry, ExecArgumentIsQuotedThenEscapedAsAStringValue) {
    const std::pair<std::string, std::string> cases[] = {
        {"/usr/bin/Kivro", R"("/usr/bin/Kivro")"},
        {"/home/a b/Kivro", R"("/home/a b/Kivro")"},
        {R"(/opt/$x"`\/Kivro)", R"("/opt/\\$x\\"\\`\\\\/Kivro")"},
        {"/opt/100%/Kivro", R"("/opt/100%%/Kivro")"},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(DesktopEntry::quoteExecArgument(path), expected) << path;
}

TEST(DesktopEntry, AutostartEntryIsOffOnlyWhenHiddenOrDisabled) {
    EXPECT_TRUE(DesktopEntry::autostartEnabled(DesktopEntry::autostartEntry("/usr/bin/Kivro")));
    const std::pair<const char*, bool> cases[] = {
        {"[Desktop Entry]\nExec=Kivro\nHidden=true\n", false},
        {"[Desktop Entry]\nHidden = true\n", false},
        {"[Desktop Entry]\nX-GNOME-Autostart-enabled=false\n", false},
        {"[Desktop Entry]\nHidden=false\n", true},
        {"[Desktop Action x]\nHidden=true\n", true},
        {"", true},
    };
    for (const auto& [contents, enabled] : cases)
        EXPECT_EQ(DesktopEntry::autostartEnabled(contents), enabled) << contents;
}
