// The memory store against SQLite's own work on the same store, in the same process:
// - search (ranking with age, snippets for the rows kept) against "MATCH ? ORDER BY rank LIMIT 20"
//   with snippet();
// - addChunks of one 20-chunk capture against bare inserts in one transaction;
// - nearest over 100,000 cached 512-float vectors against a plain dot-product loop over them.
// And at 10,000, 100,000 and 1,000,000 chunks, with goals:
// - forgetting one 20-chunk segment (with its vectors) against a bare delete of its chunks: at
//   most 3 times; captures and searches made while the purge that follows runs: none waits more
//   than 100 ms behind it (beyond the longest of the same calls with nothing else running), also
//   (at 10,000 chunks) while a reader keeps the purge from emptying the log for a while;
// - the first nearest() after open: its peak memory at most 1.1 times the vectors' float bytes, and
//   no capture or search waits more than 100 ms behind the load (likewise);
// - the file's empty space (unused page bytes and free pages): at most 20 %;
// - the check of every page that follows the app's open: its time, and no capture or search waits
//   more than 100 ms behind it (likewise).
// And whether an index of every word's first two and three letters would pay, on a copy of the
// 100,000-chunk store that has one: prefix searches, a capture and the purge after a forget, each
// against the store as it is.
#include "MemoryBenchSupport.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <malloc.h>
#include <thread>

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
        store.recall().search(q, 20);
    for (auto _ : state)
        for (const std::string& q : queries())
            benchmark::DoNotOptimize(store.recall().search(q, 20));
}

void search_sqlite(benchmark::State& state) {
    MemoryStore& store = BenchStore::shared().store();
    for (auto _ : state)
        for (const std::string& q : queries()) {
            auto statement =
                store.prepare("SELECT rowid, snippet(chunks_fts, 0, '[', ']', '…', 14) FROM chunks_fts "
                              "WHERE chunks_fts MATCH ? ORDER BY rank LIMIT 20",
                              {StoreRecall::ftsQuery(q)});
            std::vector<std::pair<std::int64_t, std::string>> rows;
            while (statement.step())
                rows.emplace_back(statement.int64(0), statement.text(1));
            benchmark::DoNotOptimize(rows);
        }
}

std::vector<StoreCapture::NewChunk> capture(double t) {
    TextMaker& text = BenchStore::shared().text();
    std::vector<StoreCapture::NewChunk> chunks;
    for (int i = 0; i < 20; ++i)
        chunks.push_back({dates::fromUnixSeconds(t + i), "message", std::string("Odile Martin"), i % 2 == 0,
                          text.sentence(6, 40)});
    return chunks;
}

void addChunks_store(benchmark::State& state) {
    MemoryStore& store = BenchStore::shared().store();
    auto segment = store.capture().beginSegment("com.tinyspeck.slackmacgap", "Slack", "bench", std::nullopt,
                                                std::nullopt, dates::fromUnixSeconds(kNow));
    auto chunks = capture(kNow);
    for (auto _ : state)
        store.capture().addChunks(segment, chunks);
    store.forgetSegment(segment);
    // The next bench writes through raw statements, outside the store's lock.
    store.waitForPurge();
}

void addChunks_sqlite(benchmark::State& state) {
    MemoryStore& store = BenchStore::shared().store();
    auto segment = store.capture().beginSegment("com.tinyspeck.slackmacgap", "Slack", "bench", std::nullopt,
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
    // The next bench reads through raw statements, outside the store's lock.
    store.waitForPurge();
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
    store.recall().nearest(q, {VectorKind::chunk}, 6, 0.48f); // loads the cache once
    for (auto _ : state)
        benchmark::DoNotOptimize(store.recall().nearest(q, {VectorKind::chunk}, 6, 0.48f));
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

// A 20-chunk capture with a vector per chunk, as the capture and vector engines leave one.
std::int64_t addCapturedSegment(MemoryStore& store, double t) {
    auto segment = store.capture().beginSegment("org.signal", "Signal", "bench forget", std::nullopt,
                                                std::nullopt, dates::fromUnixSeconds(t));
    store.capture().addChunks(segment, capture(t));
    auto ids = store.prepare("SELECT id FROM chunks WHERE segment_id = ?", {segment});
    std::vector<std::int64_t> chunkIDs;
    while (ids.step())
        chunkIDs.push_back(ids.int64(0));
    std::vector<float> v = query(static_cast<unsigned>(segment));
    for (std::int64_t id : chunkIDs)
        store.recall().setVector(VectorKind::chunk, id, v);
    return segment;
}

using Clock = std::chrono::steady_clock;

double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// The longest call of a probe that keeps capturing one chunk and searching for a word that is
// nowhere (calls that cost little themselves) while a job runs, and the longest call of the same
// probe in as long a time right after, with nothing else running. On a busy machine a lone capture
// too can take a long time (its commit waits for the disk), so the wait behind the job is what its
// longest call took beyond the probe's own longest.
struct Waits {
    double during = 0;
    double alone = 0;
    double behind() const { return std::max(0.0, during - alone); }
};

// Runs `busy` on this thread while the probe runs on another.
Waits longestWaitDuring(MemoryStore& store, const std::function<void()>& busy) {
    std::atomic<bool> done = false, started = false, alone = false;
    Clock::duration longest[2]{};
    const std::string nowhere = "qqzzxxqq";
    std::thread probe([&] {
        auto segment = store.capture().beginSegment("org.signal", "Signal", "bench probe", std::nullopt,
                                                    std::nullopt, dates::fromUnixSeconds(kNow));
        StoreCapture::NewChunk chunk{dates::fromUnixSeconds(kNow), "text", std::nullopt, false, "probe line"};
        started = true;
        while (!done) {
            const bool phase = alone;
            auto t0 = Clock::now();
            store.capture().addChunks(segment, std::span<const StoreCapture::NewChunk>(&chunk, 1));
            auto t1 = Clock::now();
            benchmark::DoNotOptimize(store.recall().search(nowhere, 20));
            auto t2 = Clock::now();
            if (phase == alone) // a call that straddles the switch counts for neither
                longest[phase] = std::max({longest[phase], t1 - t0, t2 - t1});
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        store.forgetSegment(segment);
    });
    while (!started)
        std::this_thread::yield();
    auto t0 = Clock::now();
    busy();
    const auto took = Clock::now() - t0;
    alone = true;
    // At least a second, so the probe makes enough calls; at most ten, so the run stays short.
    std::this_thread::sleep_for(
        std::clamp<Clock::duration>(took, std::chrono::seconds(1), std::chrono::seconds(10)));
    done = true;
    probe.join();
    store.waitForPurge();
    return {ms(longest[0]), ms(longest[1])};
}

// Forgetting a segment and a bare delete of one in turn; the purge of each forget is waited for
// outside the timing, as forgets are far apart next to it.
void forget_store_vs_bareDelete(benchmark::State& state) {
    BenchStore& bench = BenchStore::at(static_cast<int>(state.range(0)));
    MemoryStore& store = bench.store();
    store.waitForPurge();
    Clock::duration ours{}, reference{};
    double t = kNow;
    for (auto _ : state) {
        state.PauseTiming();
        auto forgotten = addCapturedSegment(store, t += 100);
        auto deleted = addCapturedSegment(store, t += 100);
        auto t0 = Clock::now();
        store.forgetSegment(forgotten);
        auto t1 = Clock::now();
        store.exec("DELETE FROM chunks WHERE segment_id = " + std::to_string(deleted));
        auto t2 = Clock::now();
        ours += t1 - t0;
        reference += t2 - t1;
        store.forgetSegment(deleted); // its vectors and its segment row
        store.waitForPurge();
        state.ResumeTiming();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["ours"] = ms(ours) / n;
    state.counters["reference"] = ms(reference) / n;
    Goals::shared().record("forget segment / bare delete, " + std::to_string(bench.chunks()) + " chunks",
                           ms(ours) / ms(reference), 3, "x");
}

void forget_purgeWhileCapturing(benchmark::State& state) {
    BenchStore& bench = BenchStore::at(static_cast<int>(state.range(0)));
    MemoryStore& store = bench.store();
    store.waitForPurge();
    Waits worst;
    double purge = 0;
    for (auto _ : state) {
        auto segment = addCapturedSegment(store, kNow + 50);
        Waits waits = longestWaitDuring(store, [&] {
            store.forgetSegment(segment);
            auto t0 = Clock::now();
            store.waitForPurge();
            purge = std::max(purge, ms(Clock::now() - t0));
        });
        if (waits.behind() >= worst.behind())
            worst = waits;
    }
    state.counters["longestCallMs"] = worst.during;
    state.counters["aloneMs"] = worst.alone;
    state.counters["purgeMs"] = purge;
    Goals::shared().record("wait behind a purge, " + std::to_string(bench.chunks()) + " chunks",
                           worst.behind(), 100, "ms");
}

// The same while another program reads the file from before the forget on (a long answer of the
// MCP command), so that the log cannot be emptied at the end of the purge until it lets go: the
// purge then tries again and again, at last waiting for the reader under the store lock.
void forget_purgeWhileAReaderHoldsTheLog(benchmark::State& state) {
    BenchStore& bench = BenchStore::at(static_cast<int>(state.range(0)));
    MemoryStore& store = bench.store();
    store.waitForPurge();
    Waits worst;
    for (auto _ : state) {
        auto segment = addCapturedSegment(store, kNow + 70);
        auto reader = sqlite::Connection::open(bench.file().string(), SQLITE_OPEN_READONLY);
        reader.exec("BEGIN; SELECT count(*) FROM chunks;");
        Waits waits = longestWaitDuring(store, [&] {
            store.forgetSegment(segment);
            // Past the purge's patience with readers, while it waits for this one under the lock.
            std::this_thread::sleep_for(std::chrono::milliseconds(11'000));
            reader.exec("COMMIT");
            store.waitForPurge();
        });
        if (waits.behind() >= worst.behind())
            worst = waits;
    }
    state.counters["longestCallMs"] = worst.during;
    state.counters["aloneMs"] = worst.alone;
    Goals::shared().record("wait behind a purge a reader holds up, " + std::to_string(bench.chunks()) +
                               " chunks",
                           worst.behind(), 100, "ms");
}

// Resident memory now and at its peak since the last reset, in bytes.
std::pair<double, double> residentAndPeak() {
    std::ifstream status("/proc/self/status");
    std::string line;
    double rss = 0, hwm = 0;
    while (std::getline(status, line)) {
        if (line.starts_with("VmRSS:"))
            rss = std::stod(line.substr(6)) * 1024;
        else if (line.starts_with("VmHWM:"))
            hwm = std::stod(line.substr(6)) * 1024;
    }
    return {rss, hwm};
}

void firstNearest(benchmark::State& state) {
    BenchStore& bench = BenchStore::at(static_cast<int>(state.range(0)));
    bench.close();
    double floatBytes = 0, peakRatio = 0, loadMs = 0;
    Waits worst;
    for (auto _ : state) {
        state.PauseTiming();
        auto store =
            std::make_unique<MemoryStore>(bench.file(), false, [] { return dates::fromUnixSeconds(kNow); });
        floatBytes = 4.0 * static_cast<double>(store->scalarInt("SELECT sum(length(vec) / 4) FROM vectors"));
        // Opens the connection searches read through, which the probe's first search would
        // otherwise open inside the measured time: it belongs to searching, not to the vectors.
        store->recall().search("qqzzxxqq", 20);
        std::ofstream("/proc/self/clear_refs") << "5"; // resets the peak to what is resident now
        double before = residentAndPeak().first;
        state.ResumeTiming();
        double peak = 0;
        Waits waits = longestWaitDuring(*store, [&] {
            auto t0 = Clock::now();
            benchmark::DoNotOptimize(store->recall().nearest(query(1), {VectorKind::chunk}, 6, 0.48f));
            loadMs = ms(Clock::now() - t0);
            peak = residentAndPeak().second;
        });
        if (waits.behind() >= worst.behind())
            worst = waits;
        peakRatio = (peak - before) / floatBytes;
    }
    state.counters["loadMs"] = loadMs;
    state.counters["peakOverFloats"] = peakRatio;
    state.counters["longestCallMs"] = worst.during;
    state.counters["aloneMs"] = worst.alone;
    Goals::shared().record("first nearest peak memory / float bytes, " + std::to_string(bench.chunks()),
                           peakRatio, 1.1, "x");
    Goals::shared().record("wait behind the first nearest, " + std::to_string(bench.chunks()) + " chunks",
                           worst.behind(), 100, "ms");
    bench.reopen();
}

void fileSpace(benchmark::State& state) {
    BenchStore& bench = BenchStore::at(static_cast<int>(state.range(0)));
    MemoryStore& store = bench.store();
    double empty = 0, bytesPerChunk = 0;
    for (auto _ : state) {
        auto pages = store.prepare("SELECT sum(pgsize), sum(unused) FROM dbstat");
        pages.step();
        double file = pages.real(0);
        double unused = pages.real(1) + static_cast<double>(store.scalarInt("PRAGMA freelist_count") *
                                                            store.scalarInt("PRAGMA page_size"));
        file += static_cast<double>(store.scalarInt("PRAGMA freelist_count") *
                                    store.scalarInt("PRAGMA page_size"));
        empty = unused / file;
        bytesPerChunk = file / bench.chunks();
    }
    state.counters["emptyShare"] = empty;
    state.counters["bytesPerChunk"] = bytesPerChunk;
    Goals::shared().record("empty space of the file, " + std::to_string(bench.chunks()) + " chunks",
                           100 * empty, 20, "%");
}

// The check of every page that follows the app's open, at each store size: how long it reads, and
// that no capture or search waits behind it (goal: 100 ms beyond the same calls alone).
void fileCheck(benchmark::State& state) {
    BenchStore& bench = BenchStore::at(static_cast<int>(state.range(0)));
    MemoryStore& store = bench.store();
    double checkMs = 0;
    Waits waits;
    for (auto _ : state) {
        waits = longestWaitDuring(store, [&] {
            const auto t0 = Clock::now();
            benchmark::DoNotOptimize(store.checkFile());
            checkMs = ms(Clock::now() - t0);
        });
    }
    state.counters["checkMs"] = checkMs;
    state.counters["longestCallMs"] = waits.during;
    state.counters["aloneMs"] = waits.alone;
    Goals::shared().record("wait behind the file check, " + std::to_string(bench.chunks()) + " chunks",
                           waits.behind(), 100, "ms");
}

// A prefix term matches every word that begins with it: "ka"* finds far more rows than "ka", and
// ranking them all is most of a search's time. An index of short prefixes saves only the merging of
// the words' lists, while captures write more and every purge merges a larger index.
const std::vector<std::string>& prefixQueries() {
    static const std::vector<std::string> list = [] {
        TextMaker& text = BenchStore::shared().text();
        std::vector<std::string> out = queries();
        out.push_back(text.word(40).substr(0, 2));
        out.push_back(text.word(5) + " " + text.word(40).substr(0, 2));
        return out;
    }();
    return list;
}

struct WithAndWithout {
    MemoryStore& with = BenchStore::withShortPrefixIndex(kChunks).store();
    MemoryStore& without = BenchStore::shared().store();
    Clock::duration ours{}, reference{};

    void time(const std::function<void(MemoryStore&)>& work) {
        auto t0 = Clock::now();
        work(with);
        auto t1 = Clock::now();
        work(without);
        ours += t1 - t0;
        reference += Clock::now() - t1;
    }

    void report(benchmark::State& state) const {
        const double n = static_cast<double>(state.iterations());
        state.counters["ours"] = ms(ours) / n;
        state.counters["reference"] = ms(reference) / n;
    }
};

void shortPrefixIndex_search(benchmark::State& state) {
    WithAndWithout stores;
    for (MemoryStore* store : {&stores.with, &stores.without})
        for (const std::string& q : prefixQueries())
            store->recall().search(q, 20);
    for (auto _ : state)
        stores.time([](MemoryStore& store) {
            for (const std::string& q : prefixQueries())
                benchmark::DoNotOptimize(store.recall().search(q, 20));
        });
    stores.report(state);
}

void shortPrefixIndex_capture(benchmark::State& state) {
    WithAndWithout stores;
    std::map<MemoryStore*, std::int64_t> segments;
    for (MemoryStore* store : {&stores.with, &stores.without})
        segments[store] = store->capture().beginSegment("org.signal", "Signal", "bench prefix", std::nullopt,
                                                        std::nullopt, dates::fromUnixSeconds(kNow));
    auto chunks = capture(kNow);
    for (auto _ : state)
        stores.time([&](MemoryStore& store) { store.capture().addChunks(segments[&store], chunks); });
    stores.report(state);
    for (auto [store, segment] : segments) {
        store->forgetSegment(segment);
        store->waitForPurge();
    }
}

void shortPrefixIndex_purge(benchmark::State& state) {
    WithAndWithout stores;
    for (auto _ : state) {
        state.PauseTiming();
        std::map<MemoryStore*, std::int64_t> segments;
        for (MemoryStore* store : {&stores.with, &stores.without}) {
            store->waitForPurge();
            segments[store] = addCapturedSegment(*store, kNow + 50);
        }
        state.ResumeTiming();
        stores.time([&](MemoryStore& store) {
            store.forgetSegment(segments[&store]);
            store.waitForPurge();
        });
    }
    stores.report(state);
}

void sizes(benchmark::internal::Benchmark* b) {
    for (int size : storeSizes())
        b->Arg(size);
}

} // namespace

BENCHMARK(search_store)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(search_sqlite)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(addChunks_store)->Unit(benchmark::kMicrosecond)->MinTime(3);
BENCHMARK(addChunks_sqlite)->Unit(benchmark::kMicrosecond)->MinTime(3);
BENCHMARK(nearest_store)->Unit(benchmark::kMillisecond);
BENCHMARK(nearest_plainLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(forget_store_vs_bareDelete)->Unit(benchmark::kMillisecond)->Apply(sizes)->Iterations(15);
BENCHMARK(forget_purgeWhileCapturing)->Unit(benchmark::kMillisecond)->Apply(sizes)->Iterations(2);
BENCHMARK(forget_purgeWhileAReaderHoldsTheLog)->Unit(benchmark::kMillisecond)->Arg(10'000)->Iterations(1);
BENCHMARK(firstNearest)->Unit(benchmark::kMillisecond)->Apply(sizes)->Iterations(1);
BENCHMARK(fileSpace)->Unit(benchmark::kMillisecond)->Apply(sizes)->Iterations(1);
BENCHMARK(fileCheck)->Unit(benchmark::kMillisecond)->Apply(sizes)->Iterations(1);
BENCHMARK(shortPrefixIndex_search)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(shortPrefixIndex_capture)->Unit(benchmark::kMicrosecond)->MinTime(3);
BENCHMARK(shortPrefixIndex_purge)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Large blocks always from mmap and back to the system when freed: otherwise the vectors an
    // earlier bench freed stay resident in the heap and hide the first load's real peak.
    ::mallopt(M_MMAP_THRESHOLD, 1 << 20);
    for (int size : storeSizes())
        BenchStore::at(size);
    BenchStore::withShortPrefixIndex(kChunks);
    RatioReporter reporter({{"search_store", "search_sqlite"},
                            {"addChunks_store", "addChunks_sqlite"},
                            {"nearest_store", "nearest_plainLoop"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return Goals::shared().report(std::cout) ? 0 : 1;
}
