#include "TestEnv.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    kivro::test::installIsolatedEnvListener();
    return RUN_ALL_TESTS();
}
