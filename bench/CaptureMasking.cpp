// What masking and de-duplicating one captured window costs: 50 KB of window text, masked as one
// text and offered to a fresh line memory, against a single search pass of the same ICU patterns
// compiled once (the least any masking must do). Reported as the counter "ratio".
#include "KivroCore/Memory/Capture/LineDedup.h"
#include "KivroCore/Memory/Capture/Redactor.h"
#include "KivroCore/Text/Regex.h"
#include "KivroCore/Text/Unicode.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

std::vector<std::string> windowLines() {
    const std::vector<std::string> pieces{
        "Anna Novak",
        "10:42",
        "Are we still on for the quarterly review at 3? I moved it to room 4.",
        "Tom Becker",
        "sure, bring the Q3 numbers; revenue was up 12% and churn down to 2.1%",
        "the staging password: Tr0ub4dor&3x (rotate after the demo)",
        "Order #112-4478812-9921 shipped, tracking 1Z999AA10123456784",
        "Your verification code is 604318. It expires in 10 minutes.",
        "wire the deposit to NL91 ABNA 0417 1643 00 before Friday",
        "card 4000 0566 5566 5556 exp 04/27 cvv 318",
        "STRIPE_KEY=sk_live_51NcXyZAbCdEfGhIjKlMnOpQr",
        "Kubernetes rollout for build 2024.03.15-rc2 finished in 4m 12s",
        "Meeting notes: agree on launch checklist, owners, and the press date.",
        "https://docs.example.com/launch/plan?section=timeline#owners",
    };
    std::vector<std::string> lines;
    std::size_t bytes = 0;
    for (std::size_t i = 0; bytes < 50 * 1024; ++i) {
        // Vary the lines so the line memory sees mostly new text, as on a first capture.
        std::string line = pieces[i % pieces.size()] + " #" + std::to_string(i / pieces.size());
        bytes += line.size() + 1;
        lines.push_back(std::move(line));
    }
    return lines;
}

const std::vector<std::string>& lines() {
    static const std::vector<std::string> l = windowLines();
    return l;
}

// The masks' patterns, searched once each: the reference.
const std::vector<kivro::text::Regex>& referencePatterns() {
    static const std::vector<kivro::text::Regex> patterns = [] {
        std::vector<kivro::text::Regex> p;
        for (
            const char* pattern :
            {R"(\beyJ[A-Za-z0-9_-]{8,}\.[A-Za-z0-9_-]{8,}\.[A-Za-z0-9_-]{8,})",
             R"(\b(?:sk|pk|rk)[-_](?:live|test|proj|ant|or)[-_][A-Za-z0-9_-]{16,}|\bsk-[A-Za-z0-9]{32,}|\bAKIA[0-9A-Z]{16}\b|\bgh[pousr]_[A-Za-z0-9]{36,}\b|\bxox[abps]-[A-Za-z0-9-]{10,}|\bAIza[0-9A-Za-z_-]{35}\b|-----BEGIN [A-Z ]*PRIVATE KEY-----(?:(?!-----BEGIN )[\s\S])*?-----END [A-Z ]*PRIVATE KEY-----)",
             R"((?i)\b(password|passwd|pwd|passcode)(\s*[:=]\s*)\S+)",
             R"((?i)(\b(?:cvv2?|cvc|security code)\b[^\d\n]{0,12})\d{3,4}\b)",
             R"((?i)(\b(?:otp|code|verification code|passcode|pin)\b[^\d\n]{0,24})\d{4,8}\b)",
             R"(\b[A-Z]{2}\d{2}(?: ?[A-Z0-9]){11,30}\b)", R"(\b(?:\d[ -]?){12,18}\d\b)",
             R"(\b\d{3}-\d{2}-\d{4}\b)",
             R"((?<!\d )(?<![A-Z]{4} )\b[2-9]\d{3} \d{4} \d{4}\b(?! ?[A-Z0-9]{2}))"})
            p.emplace_back(pattern);
        return p;
    }();
    return patterns;
}

std::size_t referencePass() {
    std::string joined;
    for (const auto& l : lines())
        joined += l + "\n";
    icu::UnicodeString text = kivro::text::toUnicode(joined);
    std::size_t found = 0;
    for (const auto& re : referencePatterns())
        found += re.allMatchesUtf16(text).size();
    return found;
}

std::size_t maskAndDedup() {
    kivro::LineDedup dedup(3000);
    return dedup.fresh(kivro::Redactor::redactLines(lines())).size();
}

template <typename F> double secondsPer(F f, int runs) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < runs; ++i)
        benchmark::DoNotOptimize(f());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / runs;
}

void ReferencePatternPass(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(referencePass());
}

void MaskAndDedupWindow(benchmark::State& state) {
    double ours = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(maskAndDedup());
        ours += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const double reference = secondsPer(referencePass, 20);
    state.counters["ratio"] = (ours / static_cast<double>(state.iterations())) / reference;
}

} // namespace

BENCHMARK(ReferencePatternPass)->Unit(benchmark::kMillisecond);
BENCHMARK(MaskAndDedupWindow)->Unit(benchmark::kMillisecond);
