// What a runaway coding-agent hook costs the app: floods of its agent socket (a hundred lines of
// 3 MB of "[" in two seconds, then 16,000 sessions made up by 8 writers at once), while a question
// the app answers on its GUI thread (its single-instance socket) is asked every 50 ms. Measures
// the worst round trip, the growth of the app's memory and its most open files during the floods
// and after, and how long it takes to quit on SIGTERM right after. Runs inside
// tools/test-session.sh, which it starts itself.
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
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
constexpr double kRoundTripGoalSeconds = 0.25;
constexpr double kMemoryGoalMiB = 64;
constexpr int kFilesGoal = 200;
constexpr double kQuitGoalSeconds = 5;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Result {
    double worstRoundTrip = -1;
    double memoryGrowthMiB = -1;
    double memoryAfterMiB = -1;
    int mostFiles = -1;
    double quitSeconds = -1;
};
Result g_result;

std::string readFile(const fs::path& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The resident memory of a process, in MiB; negative once it is gone.
double residentMiB(qint64 pid) {
    const std::string status = readFile("/proc/" + std::to_string(pid) + "/status");
    const auto at = status.find("VmRSS:");
    if (at == std::string::npos)
        return -1;
    return std::atof(status.c_str() + at + 6) / 1024.0;
}

int openFiles(qint64 pid) {
    std::error_code ec;
    int count = 0;
    for (fs::directory_iterator it("/proc/" + std::to_string(pid) + "/fd", ec), end; !ec && it != end;
         it.increment(ec))
        ++count;
    return count;
}

int connectTo(const fs::path& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// One question to the app's single-instance socket, which it answers on its GUI thread: the
// seconds until the answer, or a negative number.
double roundTrip(const fs::path& socketPath) {
    const auto start = Clock::now();
    const int fd = connectTo(socketPath);
    if (fd < 0)
        return -1;
    double seconds = -1;
    if (::write(fd, "{}\n", 3) == 3) {
        pollfd p{fd, POLLIN, 0};
        char answer[16];
        if (::poll(&p, 1, 30000) == 1 && ::read(fd, answer, sizeof(answer)) > 0)
            seconds = std::chrono::duration<double>(Clock::now() - start).count();
    }
    ::close(fd);
    return seconds;
}

// A hook's call: its line written whole, the connection closed without waiting for an answer.
void hookLine(const fs::path& socketPath, const std::string& line) {
    const int fd = connectTo(socketPath);
    if (fd < 0)
        return;
    std::string_view left = line;
    while (!left.empty()) {
        const ssize_t n = ::send(fd, left.data(), left.size(), MSG_NOSIGNAL);
        if (n <= 0)
            break;
        left.remove_prefix(static_cast<std::size_t>(n));
    }
    ::close(fd);
}

void RunawayHook(benchmark::State& state) {
    for (auto _ : state) {
        const fs::path log =
            fs::temp_directory_path() / ("kivro-flood-" + std::to_string(::getpid()) + ".log");
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_LOGGING_RULES", "com.nelu.kivro.shell.debug=true");
        QProcess app;
        app.setProcessEnvironment(env);
        app.setStandardOutputFile(QProcess::nullDevice());
        app.setStandardErrorFile(QString::fromStdString(log.string()));
        // KIVRO_FLOOD_APP measures another build of the program, e.g. an older one for comparison.
        const char* other = std::getenv("KIVRO_FLOOD_APP");
        app.start(QString::fromLocal8Bit(other ? other : KIVRO_APP_BINARY),
                  {QStringLiteral("--no-onboarding")});
        if (!app.waitForStarted(10000)) {
            state.SkipWithError("the app did not start");
            return;
        }
        const qint64 pid = app.processId();
        const auto launchDeadline = Clock::now() + std::chrono::seconds(120);
        const fs::path agentSocket = fs::path(std::getenv("XDG_DATA_HOME")) / "Kivro" / "agent.sock";
        while (readFile(log).find("launch:done") == std::string::npos || !fs::exists(agentSocket)) {
            if (Clock::now() > launchDeadline || app.state() != QProcess::Running) {
                state.SkipWithError("the app did not finish its launch");
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        const fs::path instanceSocket = fs::path(std::getenv("XDG_RUNTIME_DIR")) / "kivro" / "instance.sock";
        std::this_thread::sleep_for(std::chrono::seconds(2));
        const double baseline = residentMiB(pid);

        std::atomic<bool> flooding{true};
        std::atomic<int> phase{0};
        static constexpr const char* kPhases[] = {"the lines of brackets", "the made-up sessions",
                                                  "the calm after"};
        std::thread flood([&] {
            // A hundred lines of 3 MB of "[" over two seconds, from four hooks at once.
            const std::string brackets = "claude\t" + std::string(3 << 20, '[') + "\n";
            std::vector<std::thread> writers;
            for (int w = 0; w < 4; ++w)
                writers.emplace_back([&] {
                    for (int i = 0; i < 25; ++i) {
                        hookLine(agentSocket, brackets);
                        std::this_thread::sleep_for(std::chrono::milliseconds(80));
                    }
                });
            for (auto& writer : writers)
                writer.join();
            writers.clear();
            phase = 1;
            // 16,000 sessions, each made up by a SessionStart of its own, from eight hooks at once.
            for (int w = 0; w < 8; ++w)
                writers.emplace_back([&, w] {
                    for (int i = 0; i < 2000; ++i)
                        hookLine(agentSocket,
                                 "claude\t{\"hook_event_name\":\"SessionStart\",\"session_id\":\"w" +
                                     std::to_string(w) + "-" + std::to_string(i) +
                                     "\",\"cwd\":\"/src/project" + std::to_string(i % 50) + "\"}\n");
                });
            for (auto& writer : writers)
                writer.join();
            phase = 2;
            flooding = false;
        });

        Result result;
        double peak = baseline;
        int mostFiles = openFiles(pid);
        // Through the floods and ten seconds after, so what the app still holds then is seen.
        auto settleUntil = Clock::time_point::max();
        bool answered = true;
        while (Clock::now() < settleUntil) {
            const double seconds = roundTrip(instanceSocket);
            if (seconds < 0) {
                answered = false;
                break;
            }
            result.worstRoundTrip = std::max(result.worstRoundTrip, seconds);
            if (seconds > kRoundTripGoalSeconds / 2)
                std::fprintf(stderr, "a round trip of %.3f s during %s\n", seconds, kPhases[phase]);
            peak = std::max(peak, residentMiB(pid));
            mostFiles = std::max(mostFiles, openFiles(pid));
            if (!flooding && settleUntil == Clock::time_point::max())
                settleUntil = Clock::now() + std::chrono::seconds(10);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        flood.join();
        result.memoryGrowthMiB = peak - baseline;
        result.memoryAfterMiB = residentMiB(pid) - baseline;
        result.mostFiles = mostFiles;
        const auto quitStart = Clock::now();
        app.terminate();
        if (app.waitForFinished(30000))
            result.quitSeconds = std::chrono::duration<double>(Clock::now() - quitStart).count();
        else
            app.kill();
        app.waitForFinished(5000);
        std::error_code ec;
        fs::remove(log, ec);
        if (!answered) {
            state.SkipWithError("the app did not answer on its socket");
            return;
        }
        g_result = result;
        state.SetIterationTime(result.worstRoundTrip);
    }
    state.counters["worst_round_trip_s"] = g_result.worstRoundTrip;
    state.counters["memory_growth_MiB"] = g_result.memoryGrowthMiB;
    state.counters["memory_after_MiB"] = g_result.memoryAfterMiB;
    state.counters["most_open_files"] = g_result.mostFiles;
    state.counters["quit_s"] = g_result.quitSeconds;
}
} // namespace

BENCHMARK(RunawayHook)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (!kivro::bench::runInRig(argc, argv, "KIVRO_FLOOD_SESSION", [] { return nullptr; }))
        return 1;
    const Result& r = g_result;
    if (r.worstRoundTrip < 0) {
        std::fprintf(stderr, "the app's round trips could not be measured\n");
        return 1;
    }
    bool met = true;
    auto check = [&](bool ok, const char* what, double value, double goal) {
        if (!ok) {
            std::fprintf(stderr, "%s: %.3f, over the goal of %.2f\n", what, value, goal);
            met = false;
        }
    };
    check(r.worstRoundTrip <= kRoundTripGoalSeconds, "worst GUI round trip (s)", r.worstRoundTrip,
          kRoundTripGoalSeconds);
    check(r.memoryGrowthMiB <= kMemoryGoalMiB, "memory growth (MiB)", r.memoryGrowthMiB, kMemoryGoalMiB);
    check(r.mostFiles <= kFilesGoal, "most open files", r.mostFiles, kFilesGoal);
    check(r.quitSeconds >= 0 && r.quitSeconds <= kQuitGoalSeconds, "quit on SIGTERM (s)",
          r.quitSeconds < 0 ? 999 : r.quitSeconds, kQuitGoalSeconds);
    return met ? 0 : 1;
}
