#include "KivroCore/Mascot/BatteryState.h"
#include "KivroCore/Mascot/CpuLoad.h"

#include "TestEnv.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace kivro;

// Replays the fuzzer's corpus of CPU counters and battery files: no reader may crash, and every
// share stays between 0 and 1.
TEST(PowerReadingsCorpusTest, ReplaysTheFuzzCorpus) {
    const auto folder = test::sourceDir() / "tests" / "fuzz" / "corpus" / "PowerReadings";
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string text = test::readFile(entry.path());
        CpuLoad load;
        load.sample(CpuTimes::parse(text));
        const auto share = load.sample(CpuTimes::parse(text.substr(text.size() / 2)));
        if (share) {
            EXPECT_GE(*share, 0.0) << entry.path();
            EXPECT_LE(*share, 1.0) << entry.path();
        }
        const std::size_t third = text.size() / 3;
        BatteryState::fromSysfs(std::string_view(text).substr(0, third),
                                std::string_view(text).substr(third, third),
                                std::string_view(text).substr(2 * third));
        ++files;
    }
    EXPECT_GE(files, 5);
}
