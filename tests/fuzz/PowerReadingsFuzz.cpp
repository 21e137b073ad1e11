// Feeds arbitrary text to the readers of the kernel's CPU counters and battery files, and checks
// that every load they give is a share from 0 to 1.
#include "KivroCore/Mascot/BatteryState.h"
#include "KivroCore/Mascot/CpuLoad.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    using namespace kivro;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CpuLoad load;
    load.sample(CpuTimes::parse(text));
    const std::size_t half = text.size() / 2;
    if (auto share = load.sample(CpuTimes::parse(text.substr(half))); share && !(*share >= 0 && *share <= 1))
        std::abort();
    const std::size_t third = text.size() / 3;
    BatteryState::fromSysfs(text.substr(0, third), text.substr(third, third), text.substr(2 * third));
    return 0;
}
