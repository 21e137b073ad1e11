#include "Kivro/Platform/linux/X11FrontApp.h"

#include "TestEnv.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace kivro;

TEST(X11FrontApp, AnAppWithAppAsarBesideItsProgramIsElectron) {
    const auto dir = test::makeTempDir("app");
    std::filesystem::create_directories(dir / "resources");
    test::writeFile(dir / "chat", "");
    EXPECT_FALSE(X11FrontApp::isElectronExecutable((dir / "chat").string()));
    test::writeFile(dir / "resources" / "app.asar", "");
    EXPECT_TRUE(X11FrontApp::isElectronExecutable((dir / "chat").string()));
    EXPECT_FALSE(X11FrontApp::isElectronExecutable(""));
}

TEST(X11FrontApp, ADesktopEntryGivesItsNameAndOddIdsGiveNone) {
    const auto apps = std::filesystem::path(qgetenv("XDG_DATA_HOME").toStdString()) / "applications";
    std::filesystem::create_directories(apps);
    test::writeFile(apps / "org.example.Notes.desktop",
                    "[Desktop Action New]\nName=New Note\n[Desktop Entry]\nType=Application\nName=Notes\n");
    EXPECT_EQ(X11FrontApp::desktopEntryName("org.example.Notes"), "Notes");
    EXPECT_EQ(X11FrontApp::desktopEntryName("org.example.Notes.desktop"), "Notes");
    EXPECT_EQ(X11FrontApp::desktopEntryName("../applications/org.example.Notes"), "");
    EXPECT_EQ(X11FrontApp::desktopEntryName("missing"), "");
}
