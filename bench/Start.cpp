// What starting the app costs against the smallest Qt Widgets program that maps one window
// (bench/minimal-window), each launched in turn on the same private desktop:
// - start to the notch mapped, against the start to the reference's window mapped (goal: at most
//   1.5 times, medians of alternating launches);
// - `Kivro --version` against the reference's `--version` (goal: at most 1.5 times), with the
//   count of shared libraries each loads before main;
// - the memory of the idle app, collapsed, with the pet, after settling (resident and proportional
//   set, and the libraries it has mapped by then), beside the reference's (goal: at most
//   kIdleGoalMB resident).
// Runs inside tools/test-session.sh, which it starts itself, with a private home for the app.
#include "RigSupport.h"

#include <benchmark/benchmark.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <fcntl.h>
#include <poll.h>

extern char** environ;

namespace {
using Clock = std::chrono::steady_clock;

constexpr double kStartGoal = 1.5;
constexpr double kVersionGoal = 1.5;
constexpr double kIdleGoalMB = 88;
constexpr int kStartRuns = 9;
constexpr int kVersionRuns = 21;
constexpr double kSettleSeconds = 8;

const char* const kApp = KIVRO_APP_BINARY;
const char* const kReference = KIVRO_REFERENCE_BINARY;

struct Subject {
    const char* program;
    std::vector<std::string> arguments;
    std::string title; // of the window whose mapping counts
};

const Subject& app() {
    static const Subject subject{kApp, {"--no-onboarding"}, "Kivro"};
    return subject;
}

const Subject& reference() {
    static const Subject subject{kReference, {}, "bench-minimal-window"};
    return subject;
}

pid_t spawn(const char* program, const std::vector<std::string>& arguments, char** environment = environ) {
    std::vector<char*> argv{const_cast<char*>(program)};
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, program, &actions, nullptr, argv.data(), environment) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

void stop(pid_t pid) {
    ::kill(pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        if (::waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// Sees top-level windows map on the rig's display.
class MapWatcher {
public:
    MapWatcher() {
        m_connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(m_connection))
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(m_connection);
    }
    ~MapWatcher() { xcb_disconnect(m_connection); }

    bool ok() const { return !xcb_connection_has_error(m_connection); }

    void drain() {
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection))
            std::free(event);
    }

    // Waits until a window titled `title` (or a frame around one) maps; false after `timeout`.
    bool waitForMap(const std::string& title, std::chrono::milliseconds timeout) {
        const auto deadline = Clock::now() + timeout;
        while (Clock::now() < deadline) {
            xcb_generic_event_t* event = xcb_poll_for_event(m_connection);
            if (!event) {
                pollfd fd{xcb_get_file_descriptor(m_connection), POLLIN, 0};
                const auto left =
                    std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
                ::poll(&fd, 1, static_cast<int>(std::max<long>(1, left.count())));
                continue;
            }
            const bool mapped = (event->response_type & 0x7f) == XCB_MAP_NOTIFY;
            const xcb_window_t window = mapped ? reinterpret_cast<xcb_map_notify_event_t*>(event)->window : 0;
            std::free(event);
            if (mapped && (titleOf(window) == title || childTitled(window, title)))
                return true;
        }
        return false;
    }

private:
    std::string titleOf(xcb_window_t window) {
        auto cookie = xcb_get_property(m_connection, 0, window, XCB_ATOM_WM_NAME, XCB_ATOM_ANY, 0, 256);
        xcb_get_property_reply_t* reply = xcb_get_property_reply(m_connection, cookie, nullptr);
        if (!reply)
            return {};
        std::string title(static_cast<const char*>(xcb_get_property_value(reply)),
                          xcb_get_property_value_length(reply));
        std::free(reply);
        return title;
    }

    bool childTitled(xcb_window_t window, const std::string& title) {
        xcb_query_tree_reply_t* tree =
            xcb_query_tree_reply(m_connection, xcb_query_tree(m_connection, window), nullptr);
        if (!tree)
            return false;
        bool found = false;
        const xcb_window_t* children = xcb_query_tree_children(tree);
        for (int i = 0; i < xcb_query_tree_children_length(tree) && !found; ++i)
            found = titleOf(children[i]) == title || childTitled(children[i], title);
        std::free(tree);
        return found;
    }

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = 0;
};

MapWatcher& watcher() {
    static MapWatcher instance;
    return instance;
}

// Seconds from launch to the subject's window mapped; left running in `pid`.
std::optional<double> launchToMapped(const Subject& subject, pid_t& pid) {
    watcher().drain();
    const auto started = Clock::now();
    pid = spawn(subject.program, subject.arguments);
    if (pid < 0)
        return std::nullopt;
    if (!watcher().waitForMap(subject.title, std::chrono::seconds(30)))
        return std::nullopt;
    return std::chrono::duration<double>(Clock::now() - started).count();
}

std::optional<double> startOnce(const Subject& subject) {
    pid_t pid = -1;
    const auto seconds = launchToMapped(subject, pid);
    if (pid > 0)
        stop(pid);
    return seconds;
}

std::optional<double> versionOnce(const Subject& subject) {
    const auto started = Clock::now();
    const pid_t pid = spawn(subject.program, {"--version"});
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return std::chrono::duration<double>(Clock::now() - started).count();
}

// The shared libraries the dynamic loader maps before main.
int librariesAtStart(const char* program) {
    std::vector<std::string> variables{"LD_TRACE_LOADED_OBJECTS=1"};
    for (char** entry = environ; *entry; ++entry)
        variables.emplace_back(*entry);
    std::vector<char*> environment;
    for (auto& variable : variables)
        environment.push_back(variable.data());
    environment.push_back(nullptr);
    const std::string out = (std::filesystem::temp_directory_path() / "kivro-bench-ldd.txt").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    char* argv[] = {const_cast<char*>(program), nullptr};
    pid_t pid = -1;
    posix_spawn(&pid, program, &actions, nullptr, argv, environment.data());
    posix_spawn_file_actions_destroy(&actions);
    if (pid > 0)
        ::waitpid(pid, nullptr, 0);
    std::ifstream in(out);
    int count = 0;
    for (std::string line; std::getline(in, line);)
        count += line.find(".so") != std::string::npos;
    std::filesystem::remove(out);
    return count;
}

struct Memory {
    double rssMB = 0;
    double pssMB = 0;
    int libraries = 0;
};

Memory memoryOf(pid_t pid) {
    Memory memory;
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    rollup.ignore(4096, '\n'); // the line naming the span
    for (std::string key; rollup >> key;) {
        double kb = 0;
        rollup >> kb;
        if (key == "Rss:")
            memory.rssMB = kb / 1024;
        else if (key == "Pss:")
            memory.pssMB = kb / 1024;
        rollup.ignore(256, '\n');
    }
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::set<std::string> libraries;
    for (std::string line; std::getline(maps, line);) {
        const auto slash = line.find('/');
        if (slash != std::string::npos && line.find(".so", slash) != std::string::npos)
            libraries.insert(line.substr(slash));
    }
    memory.libraries = static_cast<int>(libraries.size());
    return memory;
}

struct Results {
    double appStart = 0, referenceStart = 0;
    double appVersion = 0, referenceVersion = 0;
    int appLibraries = 0, referenceLibraries = 0;
    Memory appIdle, referenceIdle;
    bool failed = false;
};

Results& results() {
    static Results instance;
    return instance;
}

void StartToWindowMapped(benchmark::State& state) {
    for (auto _ : state) {
        // One launch of each first, so that both read their files from the page cache.
        startOnce(reference());
        startOnce(app());
        std::vector<double> appTimes, referenceTimes;
        for (int i = 0; i < kStartRuns; ++i) {
            const auto r = startOnce(reference());
            const auto a = startOnce(app());
            if (!r || !a) {
                state.SkipWithError(!a ? "the notch did not map" : "the reference window did not map");
                results().failed = true;
                return;
            }
            referenceTimes.push_back(*r);
            appTimes.push_back(*a);
        }
        results().appStart = median(appTimes);
        results().referenceStart = median(referenceTimes);
        state.SetIterationTime(results().appStart);
    }
    state.counters["app_ms"] = results().appStart * 1000;
    state.counters["reference_ms"] = results().referenceStart * 1000;
    state.counters["ratio"] = results().appStart / results().referenceStart;
}

void Version(benchmark::State& state) {
    for (auto _ : state) {
        versionOnce(reference());
        versionOnce(app());
        std::vector<double> appTimes, referenceTimes;
        for (int i = 0; i < kVersionRuns; ++i) {
            const auto r = versionOnce(reference());
            const auto a = versionOnce(app());
            if (!r || !a) {
                state.SkipWithError("--version failed");
                results().failed = true;
                return;
            }
            referenceTimes.push_back(*r);
            appTimes.push_back(*a);
        }
        results().appVersion = median(appTimes);
        results().referenceVersion = median(referenceTimes);
        state.SetIterationTime(results().appVersion);
    }
    results().appLibraries = librariesAtStart(kApp);
    results().referenceLibraries = librariesAtStart(kReference);
    state.counters["app_ms"] = results().appVersion * 1000;
    state.counters["reference_ms"] = results().referenceVersion * 1000;
    state.counters["ratio"] = results().appVersion / results().referenceVersion;
    state.counters["app_libraries"] = results().appLibraries;
    state.counters["reference_libraries"] = results().referenceLibraries;
}

std::optional<Memory> idleMemory(const Subject& subject) {
    pid_t pid = -1;
    const auto seconds = launchToMapped(subject, pid);
    if (!seconds) {
        if (pid > 0)
            stop(pid);
        return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(kSettleSeconds));
    const Memory memory = memoryOf(pid);
    stop(pid);
    return memory;
}

void IdleMemory(benchmark::State& state) {
    for (auto _ : state) {
        const auto a = idleMemory(app());
        const auto r = idleMemory(reference());
        if (!a || !r) {
            state.SkipWithError("a window did not map");
            results().failed = true;
            return;
        }
        results().appIdle = *a;
        results().referenceIdle = *r;
        state.SetIterationTime(kSettleSeconds);
    }
    state.counters["app_rss_MB"] = results().appIdle.rssMB;
    state.counters["app_pss_MB"] = results().appIdle.pssMB;
    state.counters["app_libraries"] = results().appIdle.libraries;
    state.counters["reference_rss_MB"] = results().referenceIdle.rssMB;
    state.counters["reference_pss_MB"] = results().referenceIdle.pssMB;
}
} // namespace

BENCHMARK(StartToWindowMapped)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Version)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(IdleMemory)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

int main(int argc, char** argv) {
    if (!kivro::bench::runInRig(argc, argv, "KIVRO_START_BENCH_SESSION",
                                [] { return watcher().ok() ? nullptr : "no X display"; }) ||
        results().failed)
        return 1;

    const Results& r = results();
    const double startRatio = r.appStart / r.referenceStart;
    const double versionRatio = r.appVersion / r.referenceVersion;
    const bool startMet = startRatio <= kStartGoal;
    const bool versionMet = versionRatio <= kVersionGoal;
    const bool idleMet = r.appIdle.rssMB <= kIdleGoalMB;
    std::fprintf(stderr, "\n%-28s %10s %10s %7s %6s\n", "", "Kivro", "reference", "ratio", "goal");
    std::fprintf(stderr, "%-28s %7.0f ms %7.0f ms %6.2fx %5.1fx %s\n", "start to window mapped",
                 r.appStart * 1000, r.referenceStart * 1000, startRatio, kStartGoal,
                 startMet ? "met" : "MISSED");
    std::fprintf(stderr, "%-28s %7.1f ms %7.1f ms %6.2fx %5.1fx %s\n", "--version", r.appVersion * 1000,
                 r.referenceVersion * 1000, versionRatio, kVersionGoal, versionMet ? "met" : "MISSED");
    std::fprintf(stderr, "%-28s %10d %10d\n", "libraries before main", r.appLibraries, r.referenceLibraries);
    std::fprintf(stderr, "%-28s %10d %10d\n", "libraries mapped when idle", r.appIdle.libraries,
                 r.referenceIdle.libraries);
    std::fprintf(stderr, "%-28s %7.1f MB %7.1f MB %6.2fx %4.0f MB %s\n", "idle resident (RSS)",
                 r.appIdle.rssMB, r.referenceIdle.rssMB, r.appIdle.rssMB / r.referenceIdle.rssMB, kIdleGoalMB,
                 idleMet ? "met" : "MISSED");
    std::fprintf(stderr, "%-28s %7.1f MB %7.1f MB %6.2fx\n", "idle proportional (PSS)", r.appIdle.pssMB,
                 r.referenceIdle.pssMB, r.appIdle.pssMB / r.referenceIdle.pssMB);
    return startMet && versionMet && idleMet ? 0 : 1;
}
