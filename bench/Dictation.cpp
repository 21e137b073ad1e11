// The whole way from the end of a 5 s recording to its cleaned text (dictation's worker, the
// engine, the clean-up, the hops back to the GUI thread) as a ratio to PocketSphinx decoding the
// same samples on its own, both in processor time of the whole process (wall time swings with
// whatever else the machine runs), in turn in each iteration. Prints the real-time factor of the bare decode.
// Fails when the ratio passes its goal of 1.1. Needs espeak-ng and sox for the spoken phrase.
#include "Kivro/Dictation/Dictation.h"
#include "Kivro/Base/AIClient.h"
#include "Kivro/Base/HUDModel.h"
#include "Kivro/Base/PasteQueue.h"
#include "Kivro/Base/SettingKeys.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Platform/fake/FakeAudioRecorder.h"
#include "Kivro/Platform/fake/MemoryKeyStore.h"
#include "Kivro/Platform/linux/PocketSphinxEngines.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <pocketsphinx.h>
#include <sphinxbase/err.h>

#include <QEventLoop>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <sched.h>

using namespace kivro;

namespace {

constexpr double kGoal = 1.1;
constexpr double kSeconds = 5.0;

struct Shared {
    std::vector<float> samples;
    double ours = 0;
    double bare = 0;
};
Shared& shared() {
    static Shared s;
    return s;
}

double processSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

bool run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// A phrase said by espeak-ng, as 16 kHz mono samples padded with quiet to 5 s.
std::vector<float> fiveSecondsOfSpeech(const QString& folder) {
    const QString raw = folder + "/espeak.wav", pcm = folder + "/phrase.raw";
    if (!run("espeak-ng", {"-v", "en-us", "-s", "150", "-w", raw,
                           "how are you, I would like to dictate a short note about the weather today"}) ||
        !run("sox", {raw, "-t", "raw", "-r", "16000", "-c", "1", "-b", "16", "-e", "signed-integer", pcm,
                     "pad", "0.2", "5", "trim", "0", QString::number(kSeconds)}))
        return {};
    std::ifstream in(pcm.toStdString(), std::ios::binary);
    std::vector<float> samples;
    std::int16_t value;
    while (in.read(reinterpret_cast<char*>(&value), sizeof value))
        samples.push_back(float(value) / 32768.0f);
    return samples;
}

// Processor time of one call of `once`, in seconds.
template <typename Once> double timed(Once&& once) {
    const double start = processSeconds();
    once();
    return processSeconds() - start;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Both in turn in every iteration, so that a busy moment of the machine falls on both alike; the
// medians of each side make the figures.
void wholePathAndBareDecode(benchmark::State& state) {
    QTemporaryDir home;
    Settings settings(std::filesystem::path(home.path().toStdString()) / "settings.json");
    settings.set(Keys::dictationStyle, "light");
    PocketSphinxEngines engines;
    FakeAudioRecorder recorder;
    recorder.next = shared().samples;
    // The text goes to the redirect: neither the AI service nor a paste is reached.
    MemoryKeyStore keys;
    AIClient ai(settings, keys, std::filesystem::path(home.path().toStdString()) / "ai-requests.jsonl");
    HUDModel hud;
    PasteQueue pastes;
    Dictation dictation(
        settings, hud, engines, recorder, [&]() -> AIClient& { return ai; },
        [&]() -> PasteQueue& { return pastes; });
    dictation.setRedirect("bench", [](const QString& text) { benchmark::DoNotOptimize(text.size()); });
    auto whole = [&] {
        QEventLoop loop;
        QObject::connect(&dictation, &Dictation::processed, &loop, &QEventLoop::quit);
        dictation.start(false);
        dictation.finish();
        loop.exec();
    };

    const std::string folder = PocketSphinxEngines::kPackagedModel;
    err_set_logfp(nullptr);
    cmd_ln_t* config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", (folder + "/en-us").c_str(), "-lm",
                                   (folder + "/en-us.lm.bin").c_str(), "-dict",
                                   (folder + "/cmudict-en-us.dict").c_str(), "-logfn", "/dev/null", nullptr);
    ps_decoder_t* decoder = ps_init(config);
    const std::vector<short> pcm = PocketSphinxEngines::toPcm16(shared().samples);
    auto bare = [&] {
        ps_start_utt(decoder);
        ps_process_raw(decoder, pcm.data(), pcm.size(), FALSE, TRUE);
        ps_end_utt(decoder);
        int32 score = 0;
        benchmark::DoNotOptimize(ps_get_hyp(decoder, &score));
    };

    whole(); // loads and warms the engine up
    bare();
    std::vector<double> ours, reference;
    for (auto _ : state) {
        reference.push_back(timed(bare));
        ours.push_back(timed(whole));
    }
    shared().ours = median(ours);
    shared().bare = median(reference);
    state.counters["ours"] = shared().ours;
    state.counters["reference"] = shared().bare;
    ps_free(decoder);
    cmd_ln_free_r(config);
}

} // namespace

int main(int argc, char** argv) {
    // Every thread on the processor this one runs on: a machine's processors need not all run at
    // one speed, and the worker thread placed on another one would measure that, not the work.
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(static_cast<unsigned>(std::max(0, ::sched_getcpu())), &one);
    ::sched_setaffinity(0, sizeof one, &one);
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("com.nelu.kivro.dictation.info=false"));
    QTemporaryDir folder;
    shared().samples = fiveSecondsOfSpeech(folder.path());
    if (shared().samples.size() != std::size_t(kSeconds * 16000) ||
        !PocketSphinxEngines::isModel(PocketSphinxEngines::kPackagedModel)) {
        std::fprintf(stderr, "bench_Dictation: needs espeak-ng, sox and pocketsphinx-en-us\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RegisterBenchmark("Dictation/wholePath_vs_bareDecode/5s", wholePathAndBareDecode)
        ->Iterations(9)
        ->Unit(benchmark::kMillisecond);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (shared().bare <= 0 || shared().ours <= 0)
        return 0; // filtered out
    const double ratio = shared().ours / shared().bare;
    std::fprintf(stderr,
                 "whole path %.3f s, bare decode %.3f s: ratio %.3f (goal %.1f); real-time factor %.3f\n",
                 shared().ours, shared().bare, ratio, kGoal, shared().bare / kSeconds);
    if (ratio > kGoal) {
        std::fprintf(stderr, "Dictation: %.3f× the bare decode, over the goal of %.1f×\n", ratio, kGoal);
        return 1;
    }
    return 0;
}
