#include "KivroCore/Support/ChildProcess.h"

#include "TestEnv.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <fstream>
#include <thread>

using namespace kivro;
using namespace std::chrono_literals;

namespace {

// Whether `pid` still runs (a zombie waiting for its parent counts as gone).
bool running(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string skip, state;
    if (!(stat >> skip >> skip >> state))
        return false;
    return state != "Z" && state != "X";
}

} // namespace

TEST(ChildProcessTest, ReportsHowTheProgramEnded) {
    EXPECT_TRUE(ChildProcess::run({"/bin/true"}, 10s).succeeded());

    const auto failed = ChildProcess::run({"/bin/sh", "-c", "echo 'bad input' >&2; exit 3"}, 10s);
    EXPECT_EQ(failed.end, ChildProcess::End::exited);
    EXPECT_EQ(failed.code, 3);
    EXPECT_EQ(failed.output, "bad input\n");

    const auto killed = ChildProcess::run({"/bin/sh", "-c", "kill -TERM $$"}, 10s);
    EXPECT_EQ(killed.end, ChildProcess::End::signalled);
    EXPECT_EQ(killed.code, SIGTERM);

    for (const std::vector<std::string>& argv :
         {std::vector<std::string>{}, {"true"}, {"/nonexistent/program"}}) {
        const auto result = ChildProcess::run(argv, 10s);
        EXPECT_EQ(result.end, ChildProcess::End::notStarted);
        EXPECT_FALSE(result.output.empty());
    }
}

TEST(ChildProcessTest, TheDeadlineEndsTheWholeProcessGroup) {
    const auto pidFile = test::makeTempDir() / "pid";
    const auto started = std::chrono::steady_clock::now();
    const auto result =
        ChildProcess::run({"/bin/sh", "-c", "sleep 60 & echo $! > '" + pidFile.string() + "'; wait"}, 500ms);
    EXPECT_EQ(result.end, ChildProcess::End::timedOut);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 20s);

    const pid_t grandchild = std::stoi(test::readFile(pidFile));
    for (int i = 0; i < 100 && running(grandchild); ++i)
        std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(running(grandchild));
}

TEST(ChildProcessTest, AGrandchildHoldingStandardErrorDoesNotHoldTheCaller) {
    const auto started = std::chrono::steady_clock::now();
    const auto result = ChildProcess::run({"/bin/sh", "-c", "sleep 30 & exit 0"}, 20s);
    EXPECT_TRUE(result.succeeded());
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
}
