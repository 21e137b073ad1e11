#include "TestEnv.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>

int main(int argc, char** argv) {
#ifdef KIVRO_TEST_OFFSCREEN
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
#endif
    // The whole program runs under one private home; each test gets its own on top of it.
    kivro::test::IsolatedEnv processEnv;
    QApplication app(argc, argv);
    QApplication::setApplicationName("Kivro");
    ::testing::InitGoogleTest(&argc, argv);
    kivro::test::installIsolatedEnvListener();
    return RUN_ALL_TESTS();
}
