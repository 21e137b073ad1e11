// The now-playing adapter's output: each line of the input is applied in turn. A line that reports
// no change leaves the record as it was, the record is always what the merged fields describe, and
// the position it gives is never negative.
#include "FuzzCheck.h"

#include "KivroCore/Media/NowPlayingStream.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    using namespace kivro;
    auto input = fuzz::text(data, size);
    NowPlayingStream stream;
    std::size_t start = 0;
    while (start <= input.size()) {
        std::size_t end = input.find('\n', start);
        if (end == std::string_view::npos)
            end = input.size();
        const NowPlaying before = stream.current();
        const bool changed = stream.apply(input.substr(start, end - start));
        FUZZ_CHECK(changed == !(before == stream.current()));
        FUZZ_CHECK(stream.current() == NowPlayingStream::decode(stream.fields()));
        const auto& now = stream.current();
        FUZZ_CHECK(!now.title || !now.title->empty());
        if (now.timestamp) {
            const auto at = *now.timestamp + std::chrono::duration<double>(5);
            if (const auto e = now.elapsed(at))
                FUZZ_CHECK(*e >= 0);
        }
        start = end + 1;
    }
    return 0;
}
