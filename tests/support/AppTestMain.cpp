#include "TestEnv.h"
#ifdef KIVRO_TEST_X11_PLATFORM
#include "Kivro/Platform/DesktopSession.h"
#endif

#include "Kivro/Kit/AppLook.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    // Listing the tests (ctest's discovery, `ctest -N`) needs no display.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0) {
            ::testing::InitGoogleTest(&argc, argv);
            return RUN_ALL_TESTS();
        }
    }
#ifdef KIVRO_TEST_OFFSCREEN
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
#endif
#ifdef KIVRO_TEST_X11_PLATFORM
    // Windows through XWayland, as the program makes them in a Wayland session.
    kivro::DesktopSession::preferX11Platform();
#endif
    // The whole program runs under one private home; each test gets its own on top of it.
    kivro::test::IsolatedEnv processEnv;
    QApplication app(argc, argv);
    QApplication::setApplicationName("Kivro");
    // Symbols come from the icon theme the app sets up at start.
    kivro::AppLook::useIconTheme();
    ::testing::InitGoogleTest(&argc, argv);
    kivro::test::installIsolatedEnvListener();
    return RUN_ALL_TESTS();
}
