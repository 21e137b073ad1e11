// The shelf's 720p video export of a 10 s 1080p clip against the ffmpeg command with the same codec
// settings (H.264 medium at CRF 23, bicubic scaling, AAC at 128 kb/s, index in front), timed side
// by side in each iteration so a shared machine's load falls on both alike. Goal: at most 1.25
// times.
#include "MemoryBenchSupport.h"

#include "Kivro/Shelf/MediaModule/VideoExport.h"

#include <QCoreApplication>
#include <QProcess>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

using namespace kivro;
using namespace kivro::bench;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

fs::path benchFolder() {
    static const fs::path folder = bench::benchFolder("media");
    return folder;
}

bool ffmpeg(const QStringList& args) {
    QProcess process;
    process.start(QStringLiteral("ffmpeg"), QStringList{"-hide_banner", "-loglevel", "error", "-y"} + args);
    return process.waitForFinished(600'000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

QString clip() {
    static const QString path = [] {
        const QString file = QString::fromStdString((benchFolder() / "clip.mov").string());
        if (!ffmpeg({"-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=30", "-f", "lavfi", "-i", "sine",
                     "-t", "10", "-pix_fmt", "yuv420p", "-c:v", "libx264", "-preset", "ultrafast", "-c:a",
                     "aac", file}))
            std::abort();
        return file;
    }();
    return path;
}

void export720p(benchmark::State& state) {
    const QString source = clip();
    const QString ours = QString::fromStdString((benchFolder() / "ours.mp4").string());
    const QString theirs = QString::fromStdString((benchFolder() / "reference.mp4").string());
    double oursSeconds = 0, referenceSeconds = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        if (!VideoExport::run(source, ours, VideoExport::Preset::p720, QStringLiteral("720p"))) {
            state.SkipWithError("the export failed");
            return;
        }
        oursSeconds += seconds(Clock::now() - start);
        start = Clock::now();
        if (!ffmpeg({"-i", source, "-vf", "scale=1280:720:flags=bicubic", "-c:v", "libx264", "-preset",
                     "medium", "-crf", "23", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "128k",
                     "-movflags", "+faststart", theirs})) {
            state.SkipWithError("the ffmpeg command failed");
            return;
        }
        referenceSeconds += seconds(Clock::now() - start);
    }
    state.counters["ours"] = oursSeconds;
    state.counters["reference"] = referenceSeconds;
    Goals::shared().record("720p export / ffmpeg command", oursSeconds / referenceSeconds, 1.25, "x");
}

} // namespace

BENCHMARK(export720p)->Unit(benchmark::kSecond)->Iterations(2);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter({});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const bool ok = Goals::shared().report(std::cout);
    std::error_code ec;
    fs::remove_all(benchFolder(), ec);
    return ok ? 0 : 1;
}
