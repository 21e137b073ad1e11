// How much the grapheme-aware length costs over a byte length, on 50 KB of mixed-script text.
#include "KivroCore/Text/Unicode.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {
std::string mixedText() {
    const std::string pieces[] = {"Hello world, ",
                                  "héllo wörld, ",
                                  "こんにちは世界、",
                                  "Привет мир, ",
                                  "👍🏽 👨‍👩‍👧 ",
                                  "مرحبا بالعالم، ",
                                  "e\xCC\x81t\xC3\xA9 "};
    std::string out;
    for (std::size_t i = 0; out.size() < 50 * 1024; ++i)
        out += pieces[i % std::size(pieces)];
    return out;
}

const std::string& text() {
    static const std::string t = mixedText();
    return t;
}

void byteLength(benchmark::State& state) {
    for (auto _ : state) {
        std::size_t n = 0;
        for (char c : text())
            n += (static_cast<unsigned char>(c) & 0xC0) != 0x80; // code points, the cheapest honest count
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text().size()));
}

void graphemeLength(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(kivro::text::characterCount(text()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text().size()));
}
} // namespace

BENCHMARK(byteLength);
BENCHMARK(graphemeLength);
