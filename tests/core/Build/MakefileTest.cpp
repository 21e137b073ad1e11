// The Makefile's two configure paths, run for real into a scratch build folder: `make run` builds
// the app alone, so its configure must leave the tests off even where GoogleTest and Google
// Benchmark are installed (the rest of the test packages may be missing there), and `make test`
// must turn them on in the same folder.
#include "TestEnv.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>

using namespace kivro::test;

namespace {

// Runs one make target of the source tree with BUILD pointing at `build`; true when make succeeded.
bool make(const std::string& target, const std::filesystem::path& build) {
    // A make that runs this test hands its job server down; this make is on its own.
    const std::string command = "env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL make -s -C '" +
                                sourceDir().string() + "' BUILD='" + build.string() + "' " + target + " >'" +
                                (build.parent_path() / "make.log").string() + "' 2>&1";
    return std::system(command.c_str()) == 0;
}

// KIVRO_TESTS as the build folder's cache holds it: "ON", "OFF" or "" when absent.
std::string testsOption(const std::filesystem::path& build) {
    std::smatch match;
    const std::string cache = readFile(build / "CMakeCache.txt");
    return std::regex_search(cache, match, std::regex("\nKIVRO_TESTS:BOOL=([A-Z]+)\n")) ? match[1].str() : "";
}

} // namespace

TEST(Makefile, RunConfiguresTheAppAloneAndTestTurnsTheTestsOn) {
    const auto build = makeTempDir("scratch") / "build";
    const auto log = [&] { return readFile(build.parent_path() / "make.log"); };

    ASSERT_TRUE(make("configure-app", build)) << log();
    EXPECT_EQ(testsOption(build), "OFF") << "GoogleTest and Google Benchmark are installed here";
    EXPECT_FALSE(std::filesystem::exists(build / "tests")) << "no test folder is configured";

    ASSERT_TRUE(make("configure", build)) << log();
    EXPECT_EQ(testsOption(build), "ON");

    // `make run` after `make test` builds in the same folder and leaves its tests alone.
    ASSERT_TRUE(make("configure-app", build)) << log();
    EXPECT_EQ(testsOption(build), "ON");
}
