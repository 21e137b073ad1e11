// The memory store against SQLite's own work on the same store, in the same process:
// - search (ranking with age, snippets for the rows kept) against "MATCH ? ORDER BY rank LIMIT 20"
//   with snippet();
// - addChunks of one 20-chunk capture against bare inserts in one transaction;
// - nearest over 100,000 cached 512-float vectors against a plain dot-product loop over them.
#include "MemoryBenchSupport.h"

#include <algorithm>

using namespace kivro;
using namespace kivro::bench;

namespace {

// Words from very common to rare, and word pairs: what people type into a search.
const std::vector<std::string>& queries() {
    static const std::vector<std::string> list = [] {
        TextMaker& text = BenchStore::shared().text();
        std::vector<std::string> out;
        for (std::size_t rank : {1u, 5u, 40u, 300u, 2000u, 6000u})
            out.push_back(text.word(rank));
        out.push_back(text.word(5) + " " + text.word(40));
        out.push_back(text.word(2) + " " + text.word(300));
        out.push_back(text.word(40).substr(0, 3));
        return out;
    }();
    return list;
}

void search_store(benchmark::State& state) {
    MemoryStore& store = BenchStore::shared().store();
    for (const std::string& q : queries()) // the first search of a word also reads its capture times
        store.search(q, 20);
    for (auto _ : state)
        for (const std::string& q : queries())
            benchmark::DoNotOptimize(store.search(q, 20));
}

void search_sqlite(benchmark::State& state) {
    MemoryStore& store = BenchStore::shared().store();
    for (auto _ : state)
        for (const std::string& q : queries()) {
            auto statement =
                store.prepare("SELECT rowid, snippet(chunks_fts, 0, '[', ']', '…', 14) FROM chunks_fts "
                              "WHERE chunks_fts MATCH ? ORDER BY rank LIMIT 20",
                              {MemoryStore::ftsQuery(q)});
            std::vector<std::pair<std::int64_t, std::string>> rows;
            while (statement.step())
                rows.emplace_back(statement.int64(0), statement.text(1));
            benchmark::DoNotOptimize(rows);
        }
}

std::vector<MemoryStore::NewChunk> capture(double t) {
    TextMaker& text = BenchStore::shared().text();
    std::vector<MemoryStore::NewChunk> chunks;
    for (int i = 0; i < 20; ++i)
        chunks.push_back({dates::fromUnixSeconds(t + i), "message", std::string("Odile Martin"), i % 2 == 0,
                          text.sentence(6, 40)});
    return chunks;
}

void addChunks_store(benchmark::State& state) {
    MemoryStore& store = BenchStore::shared().store();
    auto segment = store.beginSegment("com.tinyspeck.slackmacgap", "Slack", "bench", std::nullopt,
                                      std::nullopt, dates::fromUnixSeconds(kNow));
    auto chunks = capture(kNow);
    for (auto _ : state)
        store.addChunks(segment, chunks);
    store.forgetSegment(segment);
}

void addChunks_sqlite(benchmark::State& state) {
    MemoryStore& store = BenchStore::shared().store();
    auto segment = store.beginSegment("com.tinyspeck.slackmacgap", "Slack", "bench", std::nullopt,
                                      std::nullopt, dates::fromUnixSeconds(kNow));
    auto chunks = capture(kNow);
    for (auto _ : state) {
        store.exec("BEGIN");
        auto insert = store.prepare(
            "INSERT INTO chunks(segment_id, ts, kind, sender, from_me, text) VALUES (?, ?, ?, ?, ?, ?)");
        for (const auto& chunk : chunks) {
            insert.reset();
            insert.bindAll(std::vector<sqlite::Value>{segment, dates::unixSeconds(chunk.ts), chunk.kind,
                                                      *chunk.sender, std::int64_t(chunk.fromMe), chunk.text});
            insert.run();
        }
        store.exec("COMMIT");
    }
    store.forgetSegment(segment);
}

std::vector<float> query(unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> component(-1, 1);
    std::vector<float> v(kDimensions);
    for (float& x : v)
        x = component(rng);
    return VectorMath::normalized(v);
}

void nearest_store(benchmark::State& state) {
    MemoryStore& store = BenchStore::shared().store();
    auto q = query(1);
    store.nearest(q, {VectorKind::chunk}, 6, 0.48f); // loads the cache once
    for (auto _ : state)
        benchmark::DoNotOptimize(store.nearest(q, {VectorKind::chunk}, 6, 0.48f));
}

void nearest_plainLoop(benchmark::State& state) {
    MemoryStore& store = BenchStore::shared().store();
    std::vector<std::int64_t> refs;
    std::vector<float> floats;
    auto rows = store.prepare("SELECT ref, vec FROM vectors");
    while (rows.step()) {
        auto v = VectorMath::decode(rows.blob(1));
        if (v.size() != kDimensions)
            continue;
        refs.push_back(rows.int64(0));
        floats.insert(floats.end(), v.begin(), v.end());
    }
    auto q = query(1);
    for (auto _ : state) {
        std::vector<std::pair<float, std::int64_t>> kept;
        for (std::size_t row = 0; row < refs.size(); ++row) {
            float sum =
                VectorMath::dot(q, std::span<const float>(floats.data() + row * kDimensions, kDimensions));
            if (sum >= 0.48f)
                kept.emplace_back(sum, refs[row]);
        }
        std::sort(kept.rbegin(), kept.rend());
        benchmark::DoNotOptimize(kept);
    }
}

} // namespace

BENCHMARK(search_store)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(search_sqlite)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(addChunks_store)->Unit(benchmark::kMicrosecond)->MinTime(3);
BENCHMARK(addChunks_sqlite)->Unit(benchmark::kMicrosecond)->MinTime(3);
BENCHMARK(nearest_store)->Unit(benchmark::kMillisecond);
BENCHMARK(nearest_plainLoop)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    BenchStore::shared();
    RatioReporter reporter({{"search_store", "search_sqlite"},
                            {"addChunks_store", "addChunks_sqlite"},
                            {"nearest_store", "nearest_plainLoop"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
