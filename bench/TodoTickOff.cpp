// One automatic tick-off's matching (the store read left out): 300 open to-dos with done signals
// against 200 captured chunks of 4 KB that show none of them done, so every pair is tested.
// Reference: one plain find of each to-do's first alternative in each of the 200 texts, already
// lower-cased. The tick-off should stay within twice the reference.
#include "KivroCore/Memory/Knowledge/TodoRules.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

namespace {

using namespace kivro;

std::vector<MemoryHit> chunks() {
    static const char* words[] = {"Meeting", "notes",    "Project", "Atlas",    "deadline", "review",
                                  "the",     "Budget",   "invoice", "Shipping", "update",   "Ana",
                                  "call",    "tomorrow", "Order",   "status",   "Tracking", "please",
                                  "check",   "draft",    "Slides",  "numbers",  "quarter",  "Team"};
    std::mt19937 random(7);
    std::vector<MemoryHit> out;
    for (int i = 0; i < 200; ++i) {
        MemoryHit hit;
        hit.chunkID = i + 1;
        hit.domain = "shop.example";
        while (hit.snippet.size() < 4096) {
            hit.snippet += words[random() % std::size(words)];
            hit.snippet += ' ';
        }
        out.push_back(std::move(hit));
    }
    return out;
}

std::vector<MemoryTodo> candidates(int alternatives) {
    std::vector<MemoryTodo> out;
    for (int i = 0; i < 300; ++i) {
        MemoryTodo todo;
        todo.id = i + 1;
        todo.title = "Order " + std::to_string(i);
        todo.status = MemoryTodo::Status::suggested;
        std::string pattern = "Order " + std::to_string(1000 + i) + " shipped";
        if (alternatives > 1)
            pattern += " | tracking number " + std::to_string(i);
        todo.doneSignal = MemoryTodo::DoneSignal{"page_contains", pattern};
        out.push_back(std::move(todo));
    }
    return out;
}

void tickOff(benchmark::State& state) {
    const auto texts = chunks();
    const auto todos = candidates(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(TodoRules::firstResolutions(todos, texts));
}

void plainFind(benchmark::State& state) {
    std::vector<std::string> lowered;
    for (const MemoryHit& hit : chunks()) {
        std::string text = hit.snippet;
        for (char& c : text)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        lowered.push_back(std::move(text));
    }
    std::vector<std::string> firsts;
    for (int i = 0; i < 300; ++i)
        firsts.push_back("order " + std::to_string(1000 + i) + " shipped");
    for (auto _ : state) {
        std::size_t found = 0;
        for (const std::string& alternative : firsts)
            for (const std::string& text : lowered)
                found += text.find(alternative) != std::string::npos;
        benchmark::DoNotOptimize(found);
    }
}

} // namespace

BENCHMARK(plainFind)->Unit(benchmark::kMillisecond);
BENCHMARK(tickOff)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
