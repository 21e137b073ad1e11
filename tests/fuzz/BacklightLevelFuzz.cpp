// Feeds arbitrary text to the reader of a backlight's sysfs files and checks that every level it
// gives is from 0 to 1 and maps back to a raw value within the maximum.
#include "KivroCore/Media/BacklightLevel.h"

#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    using namespace kivro;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::size_t half = text.size() / 2;
    const auto max = BacklightLevel::parseNumber(text.substr(half));
    if (max && *max < 0)
        std::abort();
    if (const auto level = BacklightLevel::level(text.substr(0, half), text.substr(half))) {
        if (!(*level >= 0 && *level <= 1) || !max)
            std::abort();
        const long long raw = BacklightLevel::rawValue(*level, *max);
        if (raw < 0 || raw > *max)
            std::abort();
    }
    return 0;
}
