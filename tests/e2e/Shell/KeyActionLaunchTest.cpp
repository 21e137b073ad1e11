#include "RunningKivro.h"
#include "TestEnv.h"

#include <gtest/gtest.h>

using namespace kivro;
using test::RunningKivro;

TEST(KeyActionLaunch, ALaunchWithAnActionRunsItInTheRunningKivroAndEnds) {
    RunningKivro first({"--no-onboarding"});
    ASSERT_TRUE(first.waitFor("launch:done")) << first.stderrText().toStdString();

    RunningKivro second({"--action", "clipboard"});
    ASSERT_TRUE(second.process().waitForFinished(15000));
    EXPECT_EQ(second.process().exitCode(), 0) << second.stderrText().toStdString();
    EXPECT_TRUE(first.waitFor("action:clipboard")) << first.stderrText().toStdString();
    EXPECT_FALSE(second.stderrText().contains("launch:")) << second.stderrText().toStdString();
}
