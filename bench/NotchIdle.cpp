// What the app costs while it sits collapsed and nobody touches the machine, on a quiet machine and
// on a busy one (every core spinning at the lowest priority, so the pet turns sweaty): how often its
// GUI thread wakes, its share of one core, and whether anything but the pet's own frames (a blink,
// a mood change) is painted. A wakeup is the GUI thread's event loop sleeping and being woken, as
// the app's wakeup trace ("com.nelu.kivro.wakeups") counts them and names their sources; the
// thread's context switches are listed beside them (they also count its short waits while awake,
// such as the display server's answer as a frame is drawn). Each machine is watched for 75 s
// (KIVRO_NOTCH_IDLE_SECONDS) after the launch and a few seconds to settle: five of the pet's
// 15-second samples, every timer of a minute or less and some 17 blinks, in a run the bench suite
// can afford. Runs inside tools/test-session.sh, which it starts itself.
#include "RigSupport.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
constexpr double kWakeupGoal = 60; // a minute
constexpr double kCpuGoalPercent = 0.1;
constexpr double kSettleSeconds = 5;

double g_seconds = 75;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Watch {
    bool measured = false;
    // The times the GUI thread's event loop slept and was woken, as the app's trace counts them.
    int wakeups = 0;
    // Every time the GUI thread gave up the CPU, those wakeups and its waits while awake (a round
    // trip to the display server as a frame is drawn) together.
    double switchesPerMinute = 0;
    double cpuPercent = 0;
    // Paint passes that drew something while the pet drew nothing.
    int paintsWithoutPet = 0;
    int petFrames = 0;
    std::map<std::string, int> sources;
};
Watch g_quiet;
Watch g_busy;

std::string readFile(const fs::path& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The times the GUI thread gave up the CPU: it is the process's first thread.
long switches(qint64 pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
            return std::atol(line.c_str() + line.find(':') + 1);
    }
    return -1;
}

// Clock ticks of CPU the whole process has used, threads that ended included.
double cpuSeconds(qint64 pid) {
    const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    const auto end = stat.rfind(')');
    if (end == std::string::npos)
        return -1;
    std::istringstream fields(stat.substr(end + 2));
    std::string field;
    double ticks = 0;
    // After the name: state is field 3, utime 14 and stime 15.
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i >= 14)
            ticks += std::atof(field.c_str());
    }
    return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

bool waitFor(const fs::path& log, const std::string& text, std::size_t from, double seconds,
             const QProcess& app) {
    const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
    while (readFile(log).find(text, from) == std::string::npos) {
        if (Clock::now() > deadline || app.state() != QProcess::Running)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

// Every core spinning at the lowest priority for as long as it lives: the machine is busy, the app
// still gets the CPU it asks for.
class Load {
public:
    Load() {
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < cores; ++i) {
            m_threads.emplace_back([this] {
                ::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), 19);
                volatile unsigned long spin = 0;
                while (!m_stop.load(std::memory_order_relaxed))
                    spin = spin + 1;
            });
        }
    }
    ~Load() {
        m_stop = true;
        for (std::thread& thread : m_threads)
            thread.join();
    }

private:
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
};

// What the trace says of the watched stretch: wakeups by source, and the paint passes (the paints
// between two wakeups) that did not include the pet.
void readTrace(const std::string& trace, Watch& watch) {
    std::istringstream lines(trace);
    std::string line;
    bool painted = false;
    bool pet = false;
    auto endPass = [&] {
        if (painted && !pet)
            ++watch.paintsWithoutPet;
        painted = pet = false;
    };
    const std::string wakeup = "com.nelu.kivro.wakeups: wakeup: ";
    const std::string paint = "com.nelu.kivro.wakeups: paint: ";
    while (std::getline(lines, line)) {
        if (line.rfind(wakeup, 0) == 0) {
            endPass();
            ++watch.wakeups;
            ++watch.sources[line.substr(wakeup.size())];
        } else if (line.rfind(paint, 0) == 0) {
            painted = true;
            if (line.substr(paint.size()) == "kivro::TukView") {
                pet = true;
                ++watch.petFrames;
            }
        }
    }
    endPass();
}

void watchIdleApp(benchmark::State& state, bool busy, Watch& watch) {
    for (auto _ : state) {
        const fs::path folder = fs::temp_directory_path() /
                                ("kivro-notch-idle-" + std::to_string(::getpid()) + (busy ? "-busy" : ""));
        fs::create_directories(folder);
        const fs::path log = folder / "app.log";
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_LOGGING_RULES", "com.nelu.kivro.shell.debug=true\ncom.nelu.kivro.pet.debug=true\n"
                                       "com.nelu.kivro.wakeups.debug=true");
        // A fresh home for each machine: nothing the first run kept wakes the second.
        const fs::path home = folder / "home";
        for (const char* sub : {".config", ".local/share", ".cache"})
            fs::create_directories(home / sub);
        env.insert("HOME", QString::fromStdString(home.string()));
        env.insert("XDG_CONFIG_HOME", QString::fromStdString((home / ".config").string()));
        env.insert("XDG_DATA_HOME", QString::fromStdString((home / ".local/share").string()));
        env.insert("XDG_CACHE_HOME", QString::fromStdString((home / ".cache").string()));
        QProcess app;
        app.setProcessEnvironment(env);
        app.setStandardOutputFile(QProcess::nullDevice());
        app.setStandardErrorFile(QString::fromStdString(log.string()));
        // KIVRO_NOTCH_IDLE_APP measures another build of the program, e.g. an older one for comparison.
        const char* other = std::getenv("KIVRO_NOTCH_IDLE_APP");
        app.start(QString::fromLocal8Bit(other ? other : KIVRO_APP_BINARY),
                  {QStringLiteral("--no-onboarding")});
        if (!app.waitForStarted(10000)) {
            state.SkipWithError("the app did not start");
            return;
        }
        if (!waitFor(log, "launch:done", 0, 120, app)) {
            state.SkipWithError("the app did not finish its launch");
            return;
        }
        std::unique_ptr<Load> load;
        if (busy) {
            const std::size_t before = readFile(log).size();
            load = std::make_unique<Load>();
            // The pet looks at the machine's load every 15 s.
            if (!waitFor(log, "mood sweaty", before, 60, app)) {
                state.SkipWithError("the pet did not turn sweaty on the busy machine");
                return;
            }
        }
        std::this_thread::sleep_for(std::chrono::duration<double>(kSettleSeconds));
        const std::size_t traceFrom = readFile(log).size();
        const long switchesBefore = switches(app.processId());
        const double cpuBefore = cpuSeconds(app.processId());
        std::this_thread::sleep_for(std::chrono::duration<double>(g_seconds));
        const long switchesAfter = switches(app.processId());
        const double cpuAfter = cpuSeconds(app.processId());
        const std::string trace = readFile(log).substr(traceFrom);
        load.reset();
        if (app.state() != QProcess::Running || switchesBefore < 0 || switchesAfter < 0 || cpuBefore < 0) {
            state.SkipWithError("the app ended while idling");
            return;
        }
        app.terminate();
        app.waitForFinished(10000);
        watch.measured = true;
        watch.switchesPerMinute = static_cast<double>(switchesAfter - switchesBefore) * 60 / g_seconds;
        watch.cpuPercent = (cpuAfter - cpuBefore) / g_seconds * 100;
        readTrace(trace, watch);
        std::error_code ec;
        fs::remove_all(folder, ec);
        state.SetIterationTime(g_seconds);
    }
    state.counters["wakeups_per_minute"] = watch.wakeups * 60 / g_seconds;
    state.counters["context_switches_per_minute"] = watch.switchesPerMinute;
    state.counters["cpu_percent"] = watch.cpuPercent;
    state.counters["paints_without_pet"] = watch.paintsWithoutPet;
    state.counters["pet_frames_per_minute"] = watch.petFrames * 60 / g_seconds;
}

void QuietMachine(benchmark::State& state) {
    watchIdleApp(state, false, g_quiet);
}
void BusyMachine(benchmark::State& state) {
    watchIdleApp(state, true, g_busy);
}
} // namespace

BENCHMARK(QuietMachine)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BusyMachine)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

int main(int argc, char** argv) {
    if (const char* seconds = std::getenv("KIVRO_NOTCH_IDLE_SECONDS"))
        g_seconds = std::max(1.0, std::atof(seconds));
    if (!kivro::bench::runInRig(argc, argv, "KIVRO_NOTCH_IDLE_SESSION", [] { return nullptr; }))
        return 1;
    if (!g_quiet.measured || !g_busy.measured) {
        std::fprintf(stderr, "the idle app could not be measured on a %s machine\n",
                     g_quiet.measured ? "busy" : "quiet");
        return 1;
    }
    bool met = true;
    auto row = [&](const char* what, double quiet, double busy, double goal, const char* format) {
        const bool ok = quiet <= goal && busy <= goal;
        met = met && ok;
        char line[160];
        std::snprintf(line, sizeof line, "%%-34s %s %s %s %%s\n", format, format, format);
        std::fprintf(stderr, line, what, quiet, busy, goal, ok ? "met" : "MISSED");
    };
    std::fprintf(stderr, "\ncollapsed and idle for %.0f s%-8s %10s %10s %10s\n", g_seconds, "", "quiet",
                 "busy", "goal");
    row("GUI-thread wakeups a minute", g_quiet.wakeups * 60 / g_seconds, g_busy.wakeups * 60 / g_seconds,
        kWakeupGoal, "%10.1f");
    row("CPU, % of one core", g_quiet.cpuPercent, g_busy.cpuPercent, kCpuGoalPercent, "%10.3f");
    row("paints beside the pet's frames", g_quiet.paintsWithoutPet, g_busy.paintsWithoutPet, 0, "%10.0f");
    std::fprintf(stderr, "%-34s %10.1f %10.1f\n", "GUI-thread context switches a minute",
                 g_quiet.switchesPerMinute, g_busy.switchesPerMinute);
    std::fprintf(stderr, "%-34s %10.1f %10.1f\n", "the pet's frames a minute",
                 g_quiet.petFrames * 60 / g_seconds, g_busy.petFrames * 60 / g_seconds);
    std::fprintf(stderr, "\nwakeups a minute by source          %10s %10s\n", "quiet", "busy");
    std::map<std::string, std::pair<int, int>> sources;
    for (const auto& [source, count] : g_quiet.sources)
        sources[source].first = count;
    for (const auto& [source, count] : g_busy.sources)
        sources[source].second = count;
    std::vector<std::pair<std::string, std::pair<int, int>>> sorted(sources.begin(), sources.end());
    std::ranges::sort(sorted, [](const auto& a, const auto& b) {
        return a.second.first + a.second.second > b.second.first + b.second.second;
    });
    for (const auto& [source, counts] : sorted)
        std::fprintf(stderr, "  %10.1f %10.1f  %s\n", counts.first * 60 / g_seconds,
                     counts.second * 60 / g_seconds, source.c_str());
    return met ? 0 : 1;
}
