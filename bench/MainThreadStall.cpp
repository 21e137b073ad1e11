// How long the app's GUI thread is held on a desktop whose session bus can start a screen saver
// service that is slow to answer (a desktop's helper on a busy machine): the worst round trip of a
// question the app answers on its GUI thread (its single-instance socket), asked every 50 ms over
// two minutes, so the app's once-a-minute routines run at least twice. Runs inside
// tools/test-session.sh, which it starts itself, with a session bus of its own.
#include "RigSupport.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {
constexpr double kGoalSeconds = 0.25;

double g_seconds = 120;
double g_worst = -1;
int g_started = -1;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

void writeFile(const fs::path& path, const std::string& text) {
    std::ofstream(path) << text;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One question to the app's single-instance socket, which it answers on its GUI thread (a message
// it refuses, so it does nothing else): the seconds until the answer, or a negative number.
double roundTrip(const fs::path& socketPath) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof(address.sun_path) - 1);
    const auto start = Clock::now();
    double seconds = -1;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        ::write(fd, "{}\n", 3) == 3) {
        pollfd p{fd, POLLIN, 0};
        char answer[16];
        if (::poll(&p, 1, 30000) == 1 && ::read(fd, answer, sizeof(answer)) > 0)
            seconds = std::chrono::duration<double>(Clock::now() - start).count();
    }
    ::close(fd);
    return seconds;
}

// A session bus that starts, on demand, the slow screen saver under both names the app knows.
struct SlowBus {
    QProcess daemon;
    QString address;
    fs::path started;

    explicit SlowBus(const fs::path& folder) : started(folder / "started.log") {
        const fs::path services = folder / "services";
        fs::create_directories(services);
        for (const std::string name : {"org.freedesktop.ScreenSaver", "org.gnome.ScreenSaver"})
            writeFile(services / (name + ".service"), "[D-BUS Service]\nName=" + name +
                                                          "\nExec=/usr/bin/python3 " KIVRO_SLOW_SCREENSAVER
                                                          " " +
                                                          name + " " + started.string() + "\n");
        writeFile(
            folder / "session.conf",
            "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
            " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
            "<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen>"
            "<servicedir>" +
                services.string() +
                "</servicedir><policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
        daemon.start("dbus-daemon",
                     {QString::fromStdString("--config-file=" + (folder / "session.conf").string()),
                      "--nofork", "--nopidfile", "--print-address=1"});
        if (daemon.waitForStarted(10000) && daemon.waitForReadyRead(10000))
            address = QString::fromUtf8(daemon.readLine()).trimmed();
    }
    ~SlowBus() {
        daemon.kill();
        daemon.waitForFinished(5000);
    }
    int startedCount() const {
        const std::string log = readFile(started);
        return static_cast<int>(std::count(log.begin(), log.end(), '\n'));
    }
};

void WorstMainThreadRoundTrip(benchmark::State& state) {
    for (auto _ : state) {
        const fs::path folder = fs::temp_directory_path() / ("kivro-stall-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        SlowBus bus(folder);
        if (bus.address.isEmpty()) {
            state.SkipWithError("the private session bus did not start");
            return;
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DBUS_SESSION_BUS_ADDRESS", bus.address);
        env.insert("QT_LOGGING_RULES", "com.nelu.kivro.shell.debug=true");
        QProcess app;
        app.setProcessEnvironment(env);
        app.setStandardOutputFile(QProcess::nullDevice());
        app.setStandardErrorFile(QString::fromStdString((folder / "app.log").string()));
        // KIVRO_STALL_APP measures another build of the program, e.g. an older one for comparison.
        const char* other = std::getenv("KIVRO_STALL_APP");
        app.start(QString::fromLocal8Bit(other ? other : KIVRO_APP_BINARY),
                  {QStringLiteral("--no-onboarding")});
        if (!app.waitForStarted(10000)) {
            state.SkipWithError("the app did not start");
            return;
        }
        // The launch itself is measured elsewhere (bench_Start): the watch begins once it is done.
        const auto launchDeadline = Clock::now() + std::chrono::seconds(120);
        while (readFile(folder / "app.log").find("launch:done") == std::string::npos) {
            if (Clock::now() > launchDeadline || app.state() != QProcess::Running) {
                state.SkipWithError("the app did not finish its launch");
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        const fs::path socketPath = fs::path(std::getenv("XDG_RUNTIME_DIR")) / "kivro" / "instance.sock";
        double worst = 0;
        const auto end = Clock::now() + std::chrono::duration<double>(g_seconds);
        while (Clock::now() < end) {
            const double seconds = roundTrip(socketPath);
            if (seconds < 0) {
                state.SkipWithError("the app did not answer on its socket");
                return;
            }
            worst = std::max(worst, seconds);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        app.terminate();
        app.waitForFinished(10000);
        g_worst = worst;
        g_started = bus.startedCount();
        std::error_code ec;
        fs::remove_all(folder, ec);
        state.SetIterationTime(worst);
    }
    state.counters["worst_round_trip_s"] = g_worst;
    state.counters["screen_savers_started"] = g_started;
}
} // namespace

BENCHMARK(WorstMainThreadRoundTrip)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    if (const char* seconds = std::getenv("KIVRO_STALL_SECONDS"))
        g_seconds = std::max(1.0, std::atof(seconds));
    if (!kivro::bench::runInRig(argc, argv, "KIVRO_STALL_SESSION", [] { return nullptr; }))
        return 1;
    if (g_worst < 0) {
        std::fprintf(stderr, "the app's round trips could not be measured\n");
        return 1;
    }
    if (g_worst > kGoalSeconds) {
        std::fprintf(stderr, "the app's GUI thread answered %.3f s late at worst, over the goal of %.2f s\n",
                     g_worst, kGoalSeconds);
        return 1;
    }
    return 0;
}
