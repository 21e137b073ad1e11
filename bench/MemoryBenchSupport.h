#pragma once

// A realistic memory store for the benchmarks, and a reporter that prints our operation's time as a
// ratio of its reference, measured side by side in the same run.

#include "KivroCore/Memory/Recall/VectorMath.h"
#include "KivroCore/Memory/Store/MemoryStore.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace kivro::bench {

// A private folder for a bench's files, made on first use ("kivro-bench-<name>-XXXXXX" in the
// temporary folder); the bench removes it when it ends.
inline std::filesystem::path benchFolder(const std::string& name) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / ("kivro-bench-" + name + "-XXXXXX")).string();
    return std::filesystem::path(::mkdtemp(pattern.data()));
}

inline double seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

inline constexpr int kChunks = 100'000; // the store of the in-process benches
inline constexpr int kDimensions = 512;
inline constexpr double kNow = 1'800'000'000;

// The store sizes of the scale benches: ten days, three months and about a year of captures.
inline const std::vector<int>& storeSizes() {
    static const std::vector<int> sizes{10'000, 100'000, 1'000'000};
    return sizes;
}

// Words with a Zipf-like spread, so a few words are everywhere and most are rare.
class TextMaker final {
public:
    explicit TextMaker(unsigned seed) : m_rng(seed) {
        static const char* syllables[] = {"ka",  "lo",  "mi",  "ne",  "ru",  "sa", "ti",  "vo",
                                          "ze",  "an",  "el",  "is",  "or",  "um", "pre", "qua",
                                          "ber", "dan", "fel", "gor", "hin", "jas"};
        std::uniform_int_distribution<int> count(1, 4);
        std::uniform_int_distribution<std::size_t> pick(0, std::size(syllables) - 1);
        for (const char* common :
             {"the", "and", "meeting", "invoice", "project", "call", "report", "tomorrow", "please", "thanks",
              "budget", "deadline", "review", "send", "lunch", "plan"})
            m_words.push_back(common);
        while (m_words.size() < 8000) {
            std::string word;
            for (int i = count(m_rng); i > 0; --i)
                word += syllables[pick(m_rng)];
            m_words.push_back(word);
        }
    }

    std::string sentence(int minWords, int maxWords) {
        std::uniform_int_distribution<int> length(minWords, maxWords);
        std::string out;
        for (int i = length(m_rng); i > 0; --i) {
            if (!out.empty())
                out += ' ';
            out += word();
        }
        return out;
    }

    const std::string& word() {
        // Rank r is chosen with probability about 1 / r.
        double u = std::uniform_real_distribution<double>(0, 1)(m_rng);
        auto rank = static_cast<std::size_t>(std::exp(u * std::log(double(m_words.size())))) - 1;
        return m_words[std::min(rank, m_words.size() - 1)];
    }

    const std::string& word(std::size_t rank) const { return m_words[rank]; }
    std::mt19937& rng() { return m_rng; }

private:
    std::mt19937 m_rng;
    std::vector<std::string> m_words;
};

// Chunks of captured text (10,000 over 30 days, 100,000 over 90 days, 1,000,000 over a year) in
// segments of 20, with people, mentions and a 512-float vector per chunk. Built once into the build
// folder ("bench-stores" beside "bin") and reused by later runs; KIVRO_BENCH_STORE names another
// folder for them. A store whose build did not finish is built again.
class BenchStore final {
public:
    static BenchStore& shared() { return at(kChunks); }
    static BenchStore& at(int chunks) { return at(chunks, false); }
    // A copy of the store at(chunks) whose full-text index also indexes every word's first two and
    // three letters (FTS5's prefix='2 3'): what such an index would cost and save.
    static BenchStore& withShortPrefixIndex(int chunks) { return at(chunks, true); }

    MemoryStore& store() { return *m_store; }
    const std::filesystem::path& file() const { return m_file; }
    // The folder to give the MCP command as XDG_DATA_HOME.
    const std::filesystem::path& dataHome() const { return m_folder; }
    TextMaker& text() { return m_text; }
    int chunks() const { return m_chunks; }
    // Closes the store, so another process may use it alone (and a bench can measure an open).
    void close() { m_store.reset(); }
    void reopen() {
        if (!m_store)
            m_store =
                std::make_unique<MemoryStore>(m_file, false, [] { return dates::fromUnixSeconds(kNow); });
    }

    ~BenchStore() { m_store.reset(); }

private:
    static std::filesystem::path root() {
        if (const char* keep = std::getenv("KIVRO_BENCH_STORE"); keep && *keep)
            return keep;
        std::error_code ec;
        auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
        return self.parent_path().parent_path() / "bench-stores";
    }

    static BenchStore& at(int chunks, bool shortPrefixIndex) {
        static std::map<std::pair<int, bool>, std::unique_ptr<BenchStore>> stores;
        auto& slot = stores[{chunks, shortPrefixIndex}];
        if (!slot)
            slot.reset(new BenchStore(chunks, shortPrefixIndex));
        return *slot;
    }

    BenchStore(int chunks, bool shortPrefixIndex) : m_text(42), m_chunks(chunks) {
        // The folder name changes whenever the data the stores are built from changes.
        m_folder =
            root() / ("memory-" + std::to_string(chunks) + "-v2" + (shortPrefixIndex ? "-prefix23" : ""));
        m_file = m_folder / "Kivro" / "memory.sqlite";
        const auto complete = m_folder / "complete";
        if (!std::filesystem::exists(complete))
            std::filesystem::remove_all(m_folder);
        bool built = std::filesystem::exists(m_file);
        if (!built && shortPrefixIndex) {
            std::cerr << "bench: indexing short prefixes in a copy of the " << chunks << "-chunk store..."
                      << std::endl;
            copyOf(at(chunks));
            reopen();
            m_store->exec(R"sql(
                DROP TABLE chunks_fts;
                CREATE VIRTUAL TABLE chunks_fts USING fts5(text, sender, content='chunks', content_rowid='id',
                    tokenize='unicode61 remove_diacritics 2', prefix='2 3');
                INSERT INTO chunks_fts(chunks_fts) VALUES('rebuild');
                INSERT INTO chunks_fts(chunks_fts) VALUES('optimize');
                PRAGMA wal_checkpoint(TRUNCATE);)sql");
            std::ofstream(complete) << "built\n";
            return;
        }
        reopen();
        if (!built) {
            std::cerr << "bench: building a store of " << chunks << " chunks in " << m_folder << "..."
                      << std::endl;
            fill();
            std::ofstream(complete) << "built\n";
        }
    }

    // Page for page, so both files have the same layout: the source is closed for the copy, which
    // leaves everything in its main file.
    void copyOf(BenchStore& source) {
        source.close();
        std::filesystem::create_directories(m_file.parent_path());
        std::filesystem::copy_file(source.file(), m_file, std::filesystem::copy_options::overwrite_existing);
        source.reopen();
    }

    void fill() {
        MemoryStore& store = *m_store;
        store.exec("PRAGMA synchronous=OFF");
        const char* apps[][2] = {{"com.tinyspeck.slackmacgap", "Slack"},
                                 {"net.whatsapp.WhatsApp", "WhatsApp"},
                                 {"com.apple.mail", "Mail"},
                                 {"org.mozilla.firefox", "Firefox"},
                                 {"com.apple.Notes", "Notes"},
                                 {"org.signal", "Signal"}};
        std::vector<std::string> people;
        for (int i = 0; i < 400; ++i)
            people.push_back(m_text.sentence(2, 2));
        std::uniform_int_distribution<int> anyApp(0, std::size(apps) - 1);
        std::uniform_int_distribution<std::size_t> anyPerson(0, people.size() - 1);
        const double days = m_chunks <= 10'000 ? 30 : m_chunks <= 100'000 ? 90 : 365;
        const double start = kNow - days * 86400.0;
        const double step = days * 86400.0 / m_chunks;
        for (int made = 0; made < m_chunks;) {
            int app = anyApp(m_text.rng());
            double t = start + made * step;
            std::optional<std::string> chat;
            if (app < 2)
                chat = people[anyPerson(m_text.rng())];
            auto segment = store.capture().beginSegment(apps[app][0], apps[app][1], m_text.sentence(2, 5),
                                                        std::nullopt, chat, dates::fromUnixSeconds(t));
            std::vector<StoreCapture::NewChunk> chunks;
            for (int i = 0; i < 20 && made < m_chunks; ++i, ++made) {
                std::optional<std::string> sender;
                if (app < 2)
                    sender = people[anyPerson(m_text.rng())];
                chunks.push_back({dates::fromUnixSeconds(start + made * step), sender ? "message" : "text",
                                  sender, i % 3 == 0, m_text.sentence(6, 40)});
            }
            store.capture().addChunks(segment, chunks);
        }
        std::uniform_real_distribution<float> component(-1, 1);
        store.exec("BEGIN");
        auto insert = store.prepare("INSERT INTO vectors(kind, ref, vec) VALUES ('chunk', ?, ?)");
        auto chunkIDs = store.prepare("SELECT id FROM chunks ORDER BY id");
        std::vector<float> v(kDimensions);
        while (chunkIDs.step()) {
            for (float& x : v)
                x = component(m_text.rng());
            std::string blob = VectorMath::encode(VectorMath::normalized(v));
            insert.reset();
            insert.bindAll(
                std::vector<sqlite::Value>{chunkIDs.int64(0), sqlite::Blob{blob.data(), blob.size()}});
            insert.run();
        }
        store.exec("COMMIT");
        for (int i = 0; i < 400; ++i) {
            auto id = store.knowledge().upsertEntity(EntityType::person, people[static_cast<std::size_t>(i)],
                                                     {}, {}, std::nullopt, std::nullopt, std::nullopt,
                                                     dates::fromUnixSeconds(kNow - i * 3600));
            for (int m = 0; m < 20 && id; ++m)
                store.knowledge().addMention(*id, 1 + (i * 20 + m) * 12 % m_chunks, "sender",
                                             dates::fromUnixSeconds(kNow - m * 86400), apps[m % 6][1]);
        }
        // As after any forget: the full-text index merged into one segment.
        store.exec("INSERT INTO chunks_fts(chunks_fts) VALUES('optimize')");
        store.exec("PRAGMA synchronous=FULL; PRAGMA wal_checkpoint(TRUNCATE)");
    }

    TextMaker m_text;
    int m_chunks;
    std::filesystem::path m_folder;
    std::filesystem::path m_file;
    std::unique_ptr<MemoryStore> m_store;
};

// Prints, after the usual table, "ratio <ours> / <reference>: x" for each pair of benchmarks given,
// and "ratio <name>: x" for each benchmark that timed both sides itself, interleaved so that the load
// of a shared machine falls on both alike, in its counters "ours" and "reference".
class RatioReporter final : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(std::vector<std::pair<std::string, std::string>> pairs)
        : m_pairs(std::move(pairs)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration)
                continue;
            const std::string& name = run.run_name.function_name;
            m_times[name] = run.GetAdjustedRealTime();
            auto ours = run.counters.find("ours");
            auto reference = run.counters.find("reference");
            if (ours != run.counters.end() && reference != run.counters.end() && reference->second.value > 0)
                m_counterRatios.emplace_back(run.benchmark_name(),
                                             ours->second.value / reference->second.value);
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        GetOutputStream() << "\n";
        for (const auto& [ours, reference] : m_pairs) {
            auto a = m_times.find(ours);
            auto b = m_times.find(reference);
            if (a == m_times.end() || b == m_times.end() || b->second <= 0)
                continue;
            print("ratio " + ours + " / " + reference, a->second / b->second);
        }
        for (const auto& [name, ratio] : m_counterRatios)
            print("ratio " + name, ratio);
        GetOutputStream().flush();
    }

private:
    void print(const std::string& label, double ratio) {
        char value[32];
        std::snprintf(value, sizeof value, "%.2f", ratio);
        GetOutputStream() << label << ": " << value << "\n";
    }

    std::vector<std::pair<std::string, std::string>> m_pairs;
    std::map<std::string, double> m_times;
    std::vector<std::pair<std::string, double>> m_counterRatios;
};

// Figures measured beside the goals they must meet (each at most its goal). Benchmarks record
// them while they run; main prints the table at the end and fails the run when a figure exceeds
// its goal by more than 20 %, the margin for a shared machine's noise.
class Goals final {
public:
    static Goals& shared() {
        static Goals goals;
        return goals;
    }

    // A later record of the same name replaces the earlier one (a benchmark may run more than once).
    void record(const std::string& name, double figure, double goal, const std::string& unit) {
        auto it =
            std::find_if(m_entries.begin(), m_entries.end(), [&](const Entry& e) { return e.name == name; });
        if (it == m_entries.end())
            m_entries.push_back({name, figure, goal, unit});
        else
            *it = {name, figure, goal, unit};
    }

    // True when no goal is missed by more than 20 %.
    bool report(std::ostream& out) const {
        bool ok = true;
        if (!m_entries.empty())
            out << "\nfigures and goals (a figure more than 20 % over its goal fails the run):\n";
        for (const Entry& e : m_entries) {
            const char* verdict = e.figure <= e.goal         ? "met"
                                  : e.figure <= e.goal * 1.2 ? "within 20 %"
                                                             : "MISSED";
            if (e.figure > e.goal * 1.2)
                ok = false;
            char line[256];
            std::snprintf(line, sizeof line, "  %-44s %10.2f %-3s goal <= %-8.2g %s\n", e.name.c_str(),
                          e.figure, e.unit.c_str(), e.goal, verdict);
            out << line;
        }
        out.flush();
        return ok;
    }

private:
    struct Entry {
        std::string name;
        double figure;
        double goal;
        std::string unit;
    };
    std::vector<Entry> m_entries;
};

} // namespace kivro::bench
