#pragma once

// A realistic memory store for the benchmarks, and a reporter that prints our operation's time as a
// ratio of its reference, measured side by side in the same run.

#include "KivroCore/Memory/MemoryStore.h"
#include "KivroCore/Memory/VectorMath.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace kivro::bench {

inline constexpr int kChunks = 100'000;
inline constexpr int kDays = 90;
inline constexpr int kDimensions = 512;
inline constexpr double kNow = 1'800'000'000;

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

// 100,000 chunks of captured text over 90 days in segments of 20, with people, mentions and a
// 512-float vector per chunk. Built once per process in a temp folder that is removed at exit.
class BenchStore final {
public:
    static BenchStore& shared() {
        static BenchStore instance;
        return instance;
    }

    MemoryStore& store() { return *m_store; }
    const std::filesystem::path& file() const { return m_file; }
    TextMaker& text() { return m_text; }

    ~BenchStore() {
        m_store.reset();
        std::error_code ec;
        if (!m_keep)
            std::filesystem::remove_all(m_folder, ec);
    }

private:
    // KIVRO_BENCH_STORE names a folder to keep the built store in and reuse on the next run;
    // without it the store is built in a temp folder and removed at exit.
    BenchStore() : m_text(42) {
        if (const char* keep = std::getenv("KIVRO_BENCH_STORE"); keep && *keep) {
            m_keep = true;
            m_folder = keep;
        } else {
            std::string pattern = (std::filesystem::temp_directory_path() / "kivro-bench.XXXXXX").string();
            if (!::mkdtemp(pattern.data()))
                std::abort();
            m_folder = pattern;
        }
        m_file = m_folder / "Kivro" / "memory.sqlite";
        bool built = std::filesystem::exists(m_file);
        m_store = std::make_unique<MemoryStore>(m_file, false, [] { return dates::fromUnixSeconds(kNow); });
        if (!built) {
            std::cerr << "bench: building a store of " << kChunks << " chunks in " << m_folder << "..."
                      << std::endl;
            fill();
        }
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
        const double start = kNow - kDays * 86400.0;
        const double step = kDays * 86400.0 / kChunks;
        std::vector<std::int64_t> ids;
        for (int made = 0; made < kChunks;) {
            int app = anyApp(m_text.rng());
            double t = start + made * step;
            std::optional<std::string> chat;
            if (app < 2)
                chat = people[anyPerson(m_text.rng())];
            auto segment = store.beginSegment(apps[app][0], apps[app][1], m_text.sentence(2, 5), std::nullopt,
                                              chat, dates::fromUnixSeconds(t));
            std::vector<MemoryStore::NewChunk> chunks;
            for (int i = 0; i < 20 && made < kChunks; ++i, ++made) {
                std::optional<std::string> sender;
                if (app < 2)
                    sender = people[anyPerson(m_text.rng())];
                chunks.push_back({dates::fromUnixSeconds(start + made * step), sender ? "message" : "text",
                                  sender, i % 3 == 0, m_text.sentence(6, 40)});
            }
            store.addChunks(segment, chunks);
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
            auto id = store.upsertEntity(EntityType::person, people[static_cast<std::size_t>(i)], {}, {},
                                         std::nullopt, std::nullopt, std::nullopt,
                                         dates::fromUnixSeconds(kNow - i * 3600));
            for (int m = 0; m < 20 && id; ++m)
                store.addMention(*id, 1 + (i * 20 + m) * 12 % kChunks, "sender",
                                 dates::fromUnixSeconds(kNow - m * 86400), apps[m % 6][1]);
        }
        store.exec("PRAGMA synchronous=FULL; PRAGMA wal_checkpoint(TRUNCATE)");
    }

    TextMaker m_text;
    bool m_keep = false;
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
                m_counterRatios.emplace_back(name, ours->second.value / reference->second.value);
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

} // namespace kivro::bench
