// What a calm pet costs while nobody touches the machine: the frames a calm 26-point TukView draws
// in a window over a minute, and the built app's share of one core over a minute of idling.
// Runs inside tools/test-session.sh, which it starts itself.
#include "Kivro/App/AppParts.h"
#include "Kivro/Pet/PetModel.h"
#include "Kivro/Pet/SkinLibrary.h"
#include "Kivro/Pet/TukView.h"

#include "RigSupport.h"

#include <QApplication>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QProcess>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <vector>

namespace {
constexpr double kFrameGoal = 30;
constexpr double kCpuGoalPercent = 0.5;

double g_seconds = 60;
int g_frames = 0;
double g_frameCount = 0;
double g_cpuPercent = -1;
QtMessageHandler g_previous = nullptr;

void countFrames(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (context.category && std::string_view(context.category) == "com.nelu.kivro.pet.frames") {
        ++g_frames;
        return;
    }
    if (g_previous)
        g_previous(type, context, message);
}

void wait(double seconds) {
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
}

// Nanoseconds the process has spent on a CPU, the first field of its schedstat.
double cpuNanoseconds(qint64 pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
    double ns = 0;
    in >> ns;
    return ns;
}

// The pet and its skins as the app makes them, over the bench's private home.
kivro::AppParts& appParts() {
    static auto* parts = new kivro::AppParts;
    return *parts;
}

void CalmTukViewFrames(benchmark::State& state) {
    for (auto _ : state) {
        QWidget window;
        window.resize(80, 80);
        kivro::TukView view(appParts().pet(), appParts().skins(), &window);
        view.setMood(kivro::Mood::idle);
        view.setSide(26);
        window.show();
        wait(0.5);
        g_frames = 0;
        wait(g_seconds);
        g_frameCount = g_frames * 60.0 / g_seconds;
        state.SetIterationTime(g_seconds);
    }
    state.counters["frames_per_minute"] = g_frameCount;
}

void IdleAppCpu(benchmark::State& state) {
    for (auto _ : state) {
        QProcess app;
        app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        app.setStandardOutputFile(QProcess::nullDevice());
        app.start(QStringLiteral(KIVRO_APP_BINARY), {QStringLiteral("--no-onboarding")});
        if (!app.waitForStarted(10000)) {
            state.SkipWithError("the app did not start");
            return;
        }
        wait(5); // start-up is not idling
        const double before = cpuNanoseconds(app.processId());
        wait(g_seconds);
        const double after = cpuNanoseconds(app.processId());
        if (app.state() != QProcess::Running) {
            state.SkipWithError("the app ended while idling");
            return;
        }
        app.terminate();
        app.waitForFinished(10000);
        g_cpuPercent = (after - before) / (g_seconds * 1e9) * 100.0;
        state.SetIterationTime(g_seconds);
    }
    state.counters["cpu_percent"] = g_cpuPercent;
}
} // namespace

BENCHMARK(CalmTukViewFrames)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(IdleAppCpu)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

int main(int argc, char** argv) {
    // Always on the rig's private desktop, never on the user's own.
    if (!kivro::bench::enterRig(argc, argv, "KIVRO_PET_IDLE_SESSION"))
        return 1;
    if (const char* seconds = std::getenv("KIVRO_PET_IDLE_SECONDS"))
        g_seconds = std::max(1.0, std::atof(seconds));
    // A private home, so neither the view nor the app touches the real settings.
    const std::string home = kivro::bench::privateHome();
    if (home.empty())
        return 1;

    QApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("com.nelu.kivro.pet.frames.debug=true"));
    g_previous = qInstallMessageHandler(countFrames);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    std::filesystem::remove_all(home, ec);

    int failed = 0;
    if (g_frameCount > kFrameGoal) {
        std::fprintf(stderr, "a calm pet drew %.0f frames in a minute, over the goal of %.0f\n", g_frameCount,
                     kFrameGoal);
        ++failed;
    }
    if (g_cpuPercent < 0) {
        std::fprintf(stderr, "the idle app could not be measured\n");
        ++failed;
    } else if (g_cpuPercent > kCpuGoalPercent) {
        std::fprintf(stderr, "the idle app used %.2f %% of a core, over the goal of %.1f %%\n", g_cpuPercent,
                     kCpuGoalPercent);
        ++failed;
    }
    return failed ? 1 : 0;
}
