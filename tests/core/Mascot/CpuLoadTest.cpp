#include "KivroCore/Mascot/CpuLoad.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kivro;

TEST(CpuLoadTest, ParsesTheCpuLineAndRejectsGarble) {
    const std::string stat = "cpu  100 5 50 800 20 3 2 0 0 0\ncpu0 50 2 25 400 10 1 1 0 0 0\nintr 1 2\n";
    EXPECT_EQ(CpuTimes::parse(stat), (CpuTimes{100, 5, 50, 800, 20, 3, 2}));
    // 64-bit counters are read whole.
    EXPECT_EQ(CpuTimes::parse("cpu 18446744073709551615 0 0 1\n")->user, 18446744073709551615ULL);
    EXPECT_EQ(CpuTimes::parse("cpu 1 2 3 4"), (CpuTimes{1, 2, 3, 4, 0, 0, 0}));
    const std::vector<std::string> garbled = {"",
                                              "cpu0 1 2 3 4\n",
                                              "cpu 1 2 3\n",
                                              "cpu 1 x 3 4\n",
                                              "cpu -1 2 3 4\n",
                                              "cpu 1 2 3 99999999999999999999999\n",
                                              "cpuX 1 2 3 4\n",
                                              "\xff\xfe\n"};
    for (const auto& text : garbled)
        EXPECT_FALSE(CpuTimes::parse(text).has_value()) << text;
}

TEST(CpuLoadTest, ShareBetweenSamples) {
    CpuLoad load;
    EXPECT_FALSE(load.sample(CpuTimes{100, 0, 100, 800, 0, 0, 0}))
        << "the first sample has nothing to compare";
    // busy 30 + 10 + 5 + 5 (user, system, irq, softirq), idle 40 + 10 (idle, iowait).
    auto share = load.sample(CpuTimes{130, 0, 110, 840, 10, 5, 5});
    ASSERT_TRUE(share);
    EXPECT_DOUBLE_EQ(*share, 50.0 / 100.0);
    // Equal counters: nothing, and they still become the previous sample.
    EXPECT_FALSE(load.sample(CpuTimes{130, 0, 110, 840, 10, 5, 5}));
    EXPECT_EQ(load.previous, (CpuTimes{130, 0, 110, 840, 10, 5, 5}));
    // iowait stepping back counts 0, not a huge positive difference.
    share = load.sample(CpuTimes{160, 0, 110, 910, 2, 5, 5});
    ASSERT_TRUE(share);
    EXPECT_DOUBLE_EQ(*share, 30.0 / 100.0);
    // A failed reading gives nothing and keeps the previous counters.
    const auto before = load.previous;
    EXPECT_FALSE(load.sample(std::nullopt));
    EXPECT_EQ(load.previous, before);
}
