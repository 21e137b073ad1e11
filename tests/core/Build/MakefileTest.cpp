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

// `make bench` runs tools/run-benches.sh over the build folder's benchmark programs.
TEST(Makefile, BenchRunsEveryProgramAndListsTheMissesAtTheEnd) {
    const auto build = makeTempDir("scratch") / "build";
    std::filesystem::create_directories(build / "bin");
    const auto program = [&](const std::string& name, const std::string& body) {
        writeFile(build / "bin" / name, "#!/bin/sh\n" + body + "\n");
        std::filesystem::permissions(build / "bin" / name, std::filesystem::perms::owner_all);
    };
    program("bench_A", "echo '  wait behind a purge     852.00 ms  goal <= 100  MISSED'; exit 1");
    program("bench_B", "echo 'B ran'; echo '  drew 40 frames, over the goal of 30' >&2; exit 1");
    program("bench_C", "echo 'C ran'");

    const std::string output = (build.parent_path() / "out.txt").string();
    const int status = std::system(("'" + (sourceDir() / "tools/run-benches.sh").string() + "' '" +
                                    build.string() + "' >'" + output + "' 2>&1")
                                       .c_str());
    const std::string out = readFile(output);
    EXPECT_NE(status, 0) << out;
    EXPECT_NE(out.find("B ran"), std::string::npos) << "a miss does not stop the later programs\n" << out;
    EXPECT_NE(out.find("C ran"), std::string::npos) << out;
    ASSERT_NE(out.rfind("make bench:"), std::string::npos) << out;
    const std::string summary = out.substr(out.rfind("make bench:"));
    EXPECT_NE(summary.find("bench_A"), std::string::npos) << summary;
    EXPECT_NE(summary.find("852.00 ms"), std::string::npos) << summary;
    EXPECT_NE(summary.find("over the goal of 30"), std::string::npos) << summary;
    EXPECT_EQ(summary.find("bench_C"), std::string::npos) << summary;
    EXPECT_EQ(readFile(build / "bench-logs/bench_C.log"), "C ran\n");
}
