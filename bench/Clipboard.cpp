// The clipboard history against the least the same work could cost, timed side by side in each
// iteration so a shared machine's load falls on both alike:
// - an unchanged poll against an empty timer tick (goal: at most 1.5 times);
// - the GUI thread's part of saving a 200 × 50,000-character history against encoding and writing
//   it in place (goal: at most 0.1 times);
// - `filtered` over that history against a plain byte search for the same query (at most 3 times).
#include "MemoryBenchSupport.h"

#include "Kivro/Clipboard/ClipboardModel.h"
#include "Kivro/Platform/SystemClipboard.h"
#include "Kivro/Settings/Settings.h"
#include "KivroCore/Clipboard/ClipboardStore.h"
#include "KivroCore/Support/Files.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>
#include <QTimerEvent>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>

using namespace kivro;
using namespace kivro::bench;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

fs::path benchFolder() {
    static const fs::path folder = bench::benchFolder("clip");
    return folder;
}

// 200 items of 50,000 characters of everyday words.
const ClipboardHistory& bigHistory() {
    static const ClipboardHistory history = [] {
        const char* words[] = {"the",      "meeting", "notes",  "budget", "quarter",  "release", "draft",
                               "review",   "link",    "design", "tokens", "shared",   "folder",  "please",
                               "tomorrow", "agenda",  "ticket", "deploy", "customer", "summary"};
        std::mt19937 random(7);
        ClipboardHistory h;
        for (int i = 0; i < 200; ++i) {
            std::string text;
            while (text.size() < 50'000) {
                text += words[random() % std::size(words)];
                text += random() % 9 == 0 ? ".\n" : " ";
            }
            text.resize(50'000);
            ClipItem item;
            item.id = clipids::make();
            item.text = std::move(text);
            item.date = dates::now();
            h.items.push_back(std::move(item));
        }
        return h;
    }();
    return history;
}

// Timer events delivered to `timer` as the event loop delivers them.
double timerTicks(QTimer& timer, int count) {
    QTimerEvent event(timer.timerId());
    const auto start = Clock::now();
    for (int i = 0; i < count; ++i)
        QCoreApplication::sendEvent(&timer, &event);
    return seconds(Clock::now() - start);
}

void unchangedPoll(benchmark::State& state) {
    Settings settings(benchFolder() / "settings.json");
    ClipboardModel model(settings, Platform::systemClipboard(), benchFolder() / "poll");
    QTimer poll, empty;
    poll.start(3'600'000);
    empty.start(3'600'000);
    QObject::connect(&poll, &QTimer::timeout, &model, &ClipboardModel::poll);
    QObject::connect(&empty, &QTimer::timeout, &model, [] {});
    constexpr int kTicks = 10'000;
    double ours = 0, reference = 0;
    for (auto _ : state) {
        ours += timerTicks(poll, kTicks);
        reference += timerTicks(empty, kTicks);
    }
    state.counters["ours"] = ours;
    state.counters["reference"] = reference;
    Goals::shared().record("unchanged poll / empty timer tick", ours / reference, 1.5, "x");
}

void saveOnTheGuiThread(benchmark::State& state) {
    const ClipboardHistory& history = bigHistory();
    ClipboardStore store(benchFolder() / "save");
    store.load();
    const fs::path inPlace = benchFolder() / "in-place.json";
    double ours = 0, reference = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        store.save(history);
        ours += seconds(Clock::now() - start);
        start = Clock::now();
        files::atomicWrite(inPlace, history.encode(), 0600);
        reference += seconds(Clock::now() - start);
        state.PauseTiming();
        store.flush();
        state.ResumeTiming();
    }
    state.counters["ours"] = ours;
    state.counters["reference"] = reference;
    Goals::shared().record("save: GUI thread / encode and write in place", ours / reference, 0.1, "x");
}

void filteredSearch(benchmark::State& state) {
    const ClipboardHistory& history = bigHistory();
    // A word in every item, one in none (every byte scanned), and a phrase across words.
    const std::string queries[] = {"Budget", "invoice", "agenda ticket"};
    double ours = 0, reference = 0;
    std::size_t found = 0;
    for (auto _ : state) {
        for (const std::string& query : queries) {
            auto start = Clock::now();
            found += history.filtered(query).size();
            ours += seconds(Clock::now() - start);
            start = Clock::now();
            for (const ClipItem& item : history.items)
                found += item.text.find(query) != std::string::npos;
            reference += seconds(Clock::now() - start);
        }
    }
    benchmark::DoNotOptimize(found);
    state.counters["ours"] = ours;
    state.counters["reference"] = reference;
    Goals::shared().record("filtered / plain byte search", ours / reference, 3, "x");
}

} // namespace

BENCHMARK(unchangedPoll)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(saveOnTheGuiThread)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(filteredSearch)->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter({});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const bool ok = Goals::shared().report(std::cout);
    std::error_code ec;
    fs::remove_all(benchFolder(), ec);
    return ok ? 0 : 1;
}
