// What the event-stream parser costs over a plain line split of the same 10 MB answer, fed in
// 1-byte pieces (the worst a network read can do) and in 64 KB pieces.
#include "KivroCore/AI/SSEParser.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <string_view>

namespace {

const std::string& stream() {
    static const std::string s = [] {
        const std::string words[] = {"The ",  "quick ", "brown ", "fox ", "jumps ",
                                     "över ", "the ",   "lazy ",  "dög. "};
        std::string out;
        for (std::size_t i = 0; out.size() < 10 * 1024 * 1024; ++i)
            out += ": keep-alive\r\nevent: delta\r\ndata: {\"text\":\"" + words[i % std::size(words)] +
                   "\"}\r\n\r\n";
        return out + "event: done\ndata: {}\n\n";
    }();
    return s;
}

// The reference: lines split at line feeds with a carried partial line, and nothing else.
std::size_t splitLines(std::size_t chunk) {
    std::string carry;
    std::size_t lines = 0;
    const std::string_view all = stream();
    for (std::size_t at = 0; at < all.size(); at += chunk) {
        carry.append(all.substr(at, chunk));
        std::size_t start = 0;
        for (std::size_t feed; (feed = carry.find('\n', start)) != std::string::npos; start = feed + 1)
            ++lines;
        carry.erase(0, start);
    }
    return lines;
}

std::size_t parseEvents(std::size_t chunk) {
    kivro::SSEParser parser;
    std::size_t events = 0;
    const std::string_view all = stream();
    for (std::size_t at = 0; at < all.size(); at += chunk)
        events += parser.feed(all.substr(at, chunk)).size();
    return events;
}

void lineSplit(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(splitLines(static_cast<std::size_t>(state.range(0))));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream().size()));
}

double seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// Reports, besides its own time, its time over the line split's in the same run.
void sseParser(benchmark::State& state) {
    const auto chunk = static_cast<std::size_t>(state.range(0));
    double reference = 1e9;
    for (int i = 0; i < 3; ++i) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(splitLines(chunk));
        reference = std::min(reference, seconds(std::chrono::steady_clock::now() - start));
    }
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(parseEvents(chunk));
        total += seconds(std::chrono::steady_clock::now() - start);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream().size()));
    state.counters["vs_line_split"] = total / static_cast<double>(state.iterations()) / reference;
}

} // namespace

BENCHMARK(lineSplit)->Arg(1)->Arg(64 * 1024)->Unit(benchmark::kMillisecond);
BENCHMARK(sseParser)->Arg(1)->Arg(64 * 1024)->Unit(benchmark::kMillisecond);
