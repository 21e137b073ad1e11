// Synced lyrics from the lyrics service: the parsed lines are sorted, none keeps a line break or
// white space at its ends, and the current line at any line's time has started by then.
#include "FuzzCheck.h"

#include "KivroCore/Media/LRC.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    using namespace kivro;
    const auto lines = LRC::parse(fuzz::text(data, size));
    FUZZ_CHECK(std::is_sorted(lines.begin(), lines.end(),
                              [](const LyricLine& a, const LyricLine& b) { return a.time < b.time; }));
    for (const auto& line : lines) {
        FUZZ_CHECK(line.text.find('\n') == std::string::npos && line.text.find('\r') == std::string::npos);
        FUZZ_CHECK(line.text.empty() || (line.text.front() != ' ' && line.text.back() != ' '));
        if (const LyricLine* current = LRC::line(line.time, lines))
            FUZZ_CHECK(current->time <= line.time && !current->text.empty());
    }
    return 0;
}
