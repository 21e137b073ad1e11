// kivro-mcp against the floor of what it stands on, in the same run:
// - start-up: kivro-mcp answering "initialize" and exiting at the end of its input, against
//   `sqlite3 :memory: 'select 1'`, the cost of starting a process that opens SQLite;
// - cold search: a fresh kivro-mcp answering one "search_memory" call, against a fresh `sqlite3`
//   process running SQLite's own ranked query with snippet() on the same store, at 10,000, 100,000
//   and 1,000,000 chunks (goal: at most 1.3 times the reference at every size);
// - cold search for a rare word: the same fresh kivro-mcp against a fresh `sqlite3` running SQLite's
//   bare ranked query (no snippets) at 10,000 and 100,000 chunks (goal: at most 1.3 times);
// - "search_memory" in process on the 100,000-chunk store against the same ranked query;
// - the peak memory of one long line of many values against one of a single string.
#include "MemoryBenchSupport.h"

#include "KivroCore/MCP/MCPTools.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <optional>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

using namespace kivro;
using namespace kivro::bench;

namespace {

std::string besideMe(const char* program) {
    std::error_code ec;
    auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return (self.parent_path() / program).string();
}

// A program started with pipes on its standard input (`in`, ours to write) and output (`out`, ours
// to read).
struct Child {
    pid_t pid = 0;
    int in = -1;
    int out = -1;
};

Child spawn(const std::vector<std::string>& arguments) {
    int in[2], out[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0)
        std::abort();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    Child child;
    if (posix_spawnp(&child.pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        std::abort();
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    child.in = in[1];
    child.out = out[0];
    return child;
}

// Runs a program with `input` on its standard input and returns its standard output.
std::string run(const std::vector<std::string>& arguments, const std::string& input) {
    const Child child = spawn(arguments);
    if (!input.empty() && ::write(child.in, input.data(), input.size()) < 0)
        std::abort();
    ::close(child.in);
    std::string output;
    char chunk[4096];
    ssize_t n;
    while ((n = ::read(child.out, chunk, sizeof chunk)) > 0)
        output.append(chunk, static_cast<std::size_t>(n));
    ::close(child.out);
    ::waitpid(child.pid, nullptr, 0);
    return output;
}

// The most memory, in KiB, `program` held (its peak resident set) to answer the one line `line`,
// read while it waits for the next one. Its own: a spawned child's peak as the kernel reports it at
// exit starts from the parent's.
long peakForOneLine(const std::string& program, const std::string& line) {
    const Child child = spawn({program});
    std::thread writer([&] {
        std::string_view rest(line);
        while (!rest.empty()) {
            ssize_t n = ::write(child.in, rest.data(), rest.size());
            if (n <= 0)
                break;
            rest.remove_prefix(static_cast<std::size_t>(n));
        }
    });
    char chunk[65536];
    for (ssize_t n = 0; (n = ::read(child.out, chunk, sizeof chunk)) > 0;)
        if (std::memchr(chunk, '\n', static_cast<std::size_t>(n)))
            break;
    writer.join();
    long peak = 0;
    std::ifstream status("/proc/" + std::to_string(child.pid) + "/status");
    for (std::string key; status >> key;) {
        if (key == "VmHWM:")
            status >> peak;
        status.ignore(256, '\n');
    }
    ::close(child.in);
    ::close(child.out);
    ::waitpid(child.pid, nullptr, 0);
    return peak;
}

// Both programs in turn in every iteration; the counters hold the mean time of each.
void startup_kivroMcp_vs_sqlite3(benchmark::State& state) {
    const std::string program = besideMe("kivro-mcp");
    const std::string initialize =
        R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18"}})"
        "\n";
    using Clock = std::chrono::steady_clock;
    Clock::duration ours{}, reference{};
    for (auto _ : state) {
        auto t0 = Clock::now();
        benchmark::DoNotOptimize(run({program}, initialize));
        auto t1 = Clock::now();
        benchmark::DoNotOptimize(run({"sqlite3", ":memory:", "select 1"}, ""));
        auto t2 = Clock::now();
        ours += t1 - t0;
        reference += t2 - t1;
    }
    auto ms = [&](Clock::duration d) {
        return std::chrono::duration<double, std::milli>(d).count() / static_cast<double>(state.iterations());
    };
    state.counters["ours"] = ms(ours);
    state.counters["reference"] = ms(reference);
}

// The most memory kivro-mcp holds for one 7 MB line of empty objects, "[{},{},…]", against one
// line of the same length whose bytes are a single string: what reading and parsing such a line
// costs however many values it holds (goal: at most 1.5 times).
void lineMemory_kivroMcp_emptyObjects_vs_oneString(benchmark::State& state) {
    const std::string program = besideMe("kivro-mcp");
    std::string objects = "[{}";
    while (objects.size() < 7'000'000)
        objects += ",{}";
    objects += "]\n";
    const std::string head = R"({"jsonrpc":"2.0","id":1,"method":"ping","pad":")";
    const std::string padded = head + std::string(objects.size() - head.size() - 3, 'x') + "\"}\n";
    long ours = 0, reference = 0;
    for (auto _ : state) {
        ours = peakForOneLine(program, objects);
        reference = peakForOneLine(program, padded);
    }
    state.counters["ours_MiB"] = static_cast<double>(ours) / 1024;
    state.counters["reference_MiB"] = static_cast<double>(reference) / 1024;
    Goals::shared().record("kivro-mcp peak memory, 7 MB line of {} / one string",
                           static_cast<double>(ours) / static_cast<double>(reference), 1.5, "x");
}

std::vector<std::string> words() {
    TextMaker& text = BenchStore::shared().text();
    std::vector<std::string> out;
    for (std::size_t rank : {1u, 5u, 40u, 300u, 2000u})
        out.push_back(text.word(rank));
    out.push_back(text.word(5) + " " + text.word(40));
    return out;
}

// Both programs in turn for every query in every iteration, on the store of state.range(0) chunks:
// a fresh kivro-mcp answering one "search_memory" call, and a fresh `sqlite3` running the SQL
// `reference` makes of the query's full-text form. The mean milliseconds of each, or nothing when a
// search gave no answer.
std::optional<std::pair<double, double>>
coldSearches(benchmark::State& state, const std::vector<std::string>& queries,
             const std::function<std::string(const std::string& match)>& reference) {
    BenchStore& bench = BenchStore::at(static_cast<int>(state.range(0)));
    bench.close(); // both programs find the file as a reader finds it: no other connection, no log
    const std::string program = besideMe("kivro-mcp");
    // The command finds the store through XDG_DATA_HOME, set here so that nothing else starts with it.
    const std::string emptyHome = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
    ::setenv("XDG_DATA_HOME", bench.dataHome().c_str(), 1);
    const std::string file = bench.file().string();
    std::vector<std::pair<std::string, std::string>> calls; // the command's input, the reference's SQL
    for (const std::string& q : queries) {
        nlohmann::json call = {
            {"jsonrpc", "2.0"},
            {"id", 2},
            {"method", "tools/call"},
            {"params", {{"name", "search_memory"}, {"arguments", {{"query", q}, {"limit", 20}}}}}};
        calls.emplace_back(
            R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18"}})"
            "\n" +
                call.dump() + "\n",
            reference(StoreRecall::ftsQuery(q)));
    }
    using Clock = std::chrono::steady_clock;
    Clock::duration ours{}, theirs{};
    bool answered = true;
    for (auto _ : state)
        for (const auto& [input, sql] : calls) {
            auto t0 = Clock::now();
            std::string answer = run({program}, input);
            auto t1 = Clock::now();
            std::string rows = run({"sqlite3", "-readonly", file, sql}, "");
            auto t2 = Clock::now();
            if (answer.find("\"id\":2") == std::string::npos || rows.empty()) {
                state.SkipWithError("a search gave no answer");
                answered = false;
                break;
            }
            ours += t1 - t0;
            theirs += t2 - t1;
        }
    ::setenv("XDG_DATA_HOME", emptyHome.c_str(), 1);
    bench.reopen();
    if (!answered || theirs.count() == 0)
        return std::nullopt;
    auto ms = [&](Clock::duration d) {
        return std::chrono::duration<double, std::milli>(d).count() /
               static_cast<double>(state.iterations() * calls.size());
    };
    state.counters["ours"] = ms(ours);
    state.counters["reference"] = ms(theirs);
    return std::pair{ms(ours), ms(theirs)};
}

// Words from everywhere to rare, and two together, against SQLite's ranked query with snippets.
void coldSearch_kivroMcp_vs_sqlite3(benchmark::State& state) {
    const auto times = coldSearches(state, words(), [](const std::string& match) {
        return "SELECT rowid, snippet(chunks_fts, 0, '[', ']', '…', 24) FROM chunks_fts WHERE chunks_fts "
               "MATCH '" +
               match + "' ORDER BY rank LIMIT 20";
    });
    if (times)
        Goals::shared().record("cold search_memory / sqlite3, " + std::to_string(state.range(0)) + " chunks",
                               times->first / times->second, 1.3, "x");
}

// A rare word (about 60 of 100,000 chunks hold one that starts with it), against SQLite's bare
// ranked query: what the command does beyond SQLite's own search (its start, the store's open, the
// reply) is then most of the difference, which the snippets' cost would hide.
void coldRareWord_kivroMcp_vs_bareRankedQuery(benchmark::State& state) {
    const auto times =
        coldSearches(state, {BenchStore::shared().text().word(4000)}, [](const std::string& match) {
            return "SELECT rowid FROM chunks_fts WHERE chunks_fts MATCH '" + match +
                   "' ORDER BY rank LIMIT 20";
        });
    if (times)
        Goals::shared().record("cold rare word / bare ranked query, " + std::to_string(state.range(0)) +
                                   " chunks",
                               times->first / times->second, 1.3, "x");
}

void searchMemory_tool(benchmark::State& state) {
    auto store = std::make_shared<MemoryStore>(BenchStore::shared().file(), true,
                                               [] { return dates::fromUnixSeconds(kNow); });
    MCPTools tools([store] { return store; }, nullptr, [] { return dates::fromUnixSeconds(kNow); },
                   Calendar("UTC"));
    auto queries = words();
    for (const std::string& q : queries) // the first search of a word also reads its capture times
        tools.call("search_memory", {{"query", q}, {"limit", 20}});
    for (auto _ : state)
        for (const std::string& q : queries)
            benchmark::DoNotOptimize(tools.call("search_memory", {{"query", q}, {"limit", 20}}));
}

void searchMemory_sqlite(benchmark::State& state) {
    MemoryStore store(BenchStore::shared().file(), true);
    auto queries = words();
    for (auto _ : state)
        for (const std::string& q : queries) {
            auto statement =
                store.prepare("SELECT rowid, snippet(chunks_fts, 0, '[', ']', '…', 24) FROM chunks_fts "
                              "WHERE chunks_fts MATCH ? ORDER BY rank LIMIT 20",
                              {StoreRecall::ftsQuery(q)});
            std::vector<std::pair<std::int64_t, std::string>> rows;
            while (statement.step())
                rows.emplace_back(statement.int64(0), statement.text(1));
            benchmark::DoNotOptimize(rows);
        }
}

} // namespace

BENCHMARK(startup_kivroMcp_vs_sqlite3)->Unit(benchmark::kMillisecond)->MinTime(4);
BENCHMARK(lineMemory_kivroMcp_emptyObjects_vs_oneString)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(coldSearch_kivroMcp_vs_sqlite3)->Unit(benchmark::kMillisecond)->Arg(10'000)->Iterations(40);
BENCHMARK(coldSearch_kivroMcp_vs_sqlite3)->Unit(benchmark::kMillisecond)->Arg(100'000)->Iterations(10);
BENCHMARK(coldSearch_kivroMcp_vs_sqlite3)->Unit(benchmark::kMillisecond)->Arg(1'000'000)->Iterations(3);
BENCHMARK(coldRareWord_kivroMcp_vs_bareRankedQuery)
    ->Unit(benchmark::kMillisecond)
    ->Arg(10'000)
    ->Iterations(200);
BENCHMARK(coldRareWord_kivroMcp_vs_bareRankedQuery)
    ->Unit(benchmark::kMillisecond)
    ->Arg(100'000)
    ->Iterations(100);
BENCHMARK(searchMemory_tool)->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(searchMemory_sqlite)->Unit(benchmark::kMillisecond)->MinTime(3);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // The command must not touch the real home: give it an empty one.
    std::string pattern = (std::filesystem::temp_directory_path() / "kivro-bench-home.XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        return 1;
    ::setenv("HOME", pattern.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (pattern + "/.local/share").c_str(), 1);
    for (int size : storeSizes())
        BenchStore::at(size);
    RatioReporter reporter(
        std::vector<std::pair<std::string, std::string>>{{"searchMemory_tool", "searchMemory_sqlite"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::error_code ec;
    std::filesystem::remove_all(pattern, ec);
    return Goals::shared().report(std::cout) ? 0 : 1;
}
