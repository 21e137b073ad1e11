// A whole promo-clip export (drawing, the MP4 and the GIF, on their threads) as a ratio to drawing
// its 180 frames alone on one thread. Fails when the ratio passes 3: the writers must keep pace
// with the drawing rather than follow it.
#include "Kivro/Pet/ClipEncoders.h"
#include "Kivro/Pet/ClipFrame.h"
#include "Kivro/Pet/ClipRender.h"
#include "KivroCore/Mascot/ClipStudio.h"

#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <future>

using namespace kivro;

namespace {

constexpr double kGoal = 3.0;
double g_ratio = 0;

ClipPet pet() {
    ClipPet p;
    p.genome = PetGenome::hatch(7);
    p.level = 6;
    p.stage = 1;
    return p;
}

double seconds(auto fn) {
    const auto start = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void exportScene(benchmark::State& state) {
    const ClipPet p = pet();
    const ClipAssets assets = ClipAssets::load();
    QTemporaryDir dir;
    double whole = 0;
    double drawing = 0;
    int run = 0;
    ClipEncoderModule encoders;
    for (auto _ : state) {
        drawing += seconds([&] {
            QImage image;
            for (int i = 0; i < ClipStudio::kFrameCount; ++i) {
                ClipFrame(ClipStudio::Scene::snack, i / 30.0, p, assets).renderInto(image);
                benchmark::DoNotOptimize(image.constBits());
            }
        });
        whole += seconds([&] {
            ClipRender::Job job;
            job.scene = ClipStudio::Scene::snack;
            job.pet = p;
            job.assets = assets;
            const std::string stem = dir.path().toStdString() + "/clip" + std::to_string(run++);
            job.video = stem + ".mp4";
            job.gif = stem + ".gif";
            std::promise<std::optional<std::string>> done;
            ClipRender render(std::move(job), encoders);
            render.start([&done](std::optional<std::string> error) { done.set_value(std::move(error)); });
            if (const auto error = done.get_future().get())
                state.SkipWithError(error->c_str());
            render.wait();
        });
    }
    g_ratio = whole / drawing;
    state.counters["ratio"] = g_ratio;
}

} // namespace

BENCHMARK(exportScene)->Unit(benchmark::kMillisecond)->Iterations(2);

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_ratio > kGoal) {
        std::fprintf(stderr,
                     "ClipExport: a whole export takes %.1f× drawing its frames, over the goal of %.0f×\n",
                     g_ratio, kGoal);
        return 1;
    }
    return 0;
}
