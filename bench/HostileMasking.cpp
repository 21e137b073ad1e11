// What masking costs on text built to make the masks read on or backtrack: 30 KB runs of a web
// token's header ("eyJ…"), of key prefixes, of grouped digits and account numbers, of private key
// markers, of secrets' names and labels, of recovery words and of wrapped token lines, each
// against masking 30 KB of ordinary window text. Masking that
// cannot finish refuses the text, so a run that is merely slow would still cost a capture its
// time; the goal is that no run costs more than 10 times the ordinary text (the counter "ratio",
// the worst run's, printed at the end).
#include "KivroCore/Memory/Capture/Redactor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kLength = 30 * 1024;
constexpr double kGoal = 10.0;

std::string repeated(const std::string& piece) {
    std::string out;
    while (out.size() < kLength)
        out += piece;
    out.resize(kLength);
    return out;
}

std::string ordinaryText() {
    const std::vector<std::string> pieces{
        "Anna Novak",
        "10:42",
        "Are we still on for the quarterly review at 3? I moved it to room 4.",
        "sure, bring the Q3 numbers; revenue was up 12% and churn down to 2.1%",
        "the staging password: Tr0ub4dor&3x (rotate after the demo)",
        "Order #112-4478812-9921 shipped, tracking 1Z999AA10123456784",
        "wire the deposit to NL91 ABNA 0417 1643 00 before Friday",
        "card 4000 0566 5566 5556 exp 04/27 cvv 318",
        "Kubernetes rollout for build 2024.03.15-rc2 finished in 4m 12s",
        "https://docs.example.com/launch/plan?section=timeline#owners",
    };
    std::string out;
    for (std::size_t i = 0; out.size() < kLength; ++i)
        out += pieces[i % pieces.size()] + " #" + std::to_string(i) + "\n";
    out.resize(kLength);
    return out;
}

const std::vector<std::string>& hostilePieces() {
    static const std::vector<std::string> pieces{
        "eyJ", "eyJa.", "AIza", "sk_live_", "GOCSPX-", "xoxb-", "1 ", "DE89 ", "123456789:AA",
        "-----BEGIN PRIVATE KEY-----\n", "\u200B1", "token=", "password: ", "hooks.slack.com/services/",
        // Grouped numbers, labels and phrases as people write them, and
        // lines that wrap a token.
        "1\u00A0", "1.", "de89 ", "Password\n", "abandon ", "://a:b@", "Bearer 1", "ghp_0123456789abcdef\n"};
    return pieces;
}

// Processor time, so that the load of other programs on the machine weighs on neither side.
double secondsToMask(const std::string& text, int runs) {
    const std::clock_t start = std::clock();
    for (int i = 0; i < runs; ++i) {
        try {
            benchmark::DoNotOptimize(kivro::Redactor::redact(text));
        } catch (const std::exception&) {
            // Refused: the masks gave up, which is what the goal is there to catch.
        }
    }
    return static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC / runs;
}

// Each run's ratio from its last, full measurement (the library first probes with one iteration).
std::map<std::string, double> g_ratios;

} // namespace

int main(int argc, char** argv) {
    const std::string ordinary = ordinaryText();
    benchmark::Initialize(&argc, argv);
    benchmark::RegisterBenchmark("HostileMasking/ordinary", [&](benchmark::State& state) {
        for (auto _ : state)
            benchmark::DoNotOptimize(kivro::Redactor::redact(ordinary));
    })->Unit(benchmark::kMillisecond);
    for (const std::string& piece : hostilePieces()) {
        const std::string text = repeated(piece);
        std::string name = piece.substr(0, piece.find('\n'));
        benchmark::RegisterBenchmark(("HostileMasking/run of " + name).c_str(), [text, name, &ordinary](
                                                                                    benchmark::State& state) {
            double ours = 0;
            for (auto _ : state)
                ours += secondsToMask(text, 1);
            const double ratio = ours / static_cast<double>(state.iterations()) / secondsToMask(ordinary, 5);
            state.counters["ratio"] = ratio;
            g_ratios[name] = ratio;
        })->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    double worst = 0;
    for (const auto& [name, ratio] : g_ratios)
        worst = std::max(worst, ratio);
    std::fprintf(stderr, "HostileMasking: the worst run takes %.2f× ordinary text (goal %.1f×)\n", worst,
                 kGoal);
    return worst > kGoal ? 1 : 0;
}
