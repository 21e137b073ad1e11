// The cost of one pet frame per body at the notch's 64 px and the card's 230 px, as a ratio to
// filling the same image through a QPainter. Fails when a ratio passes its goal.
#include "Kivro/Pet/TukPainter.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>

using namespace kivro;

namespace {
std::map<std::string, std::pair<double, double>>& ratios() {
    static std::map<std::string, std::pair<double, double>> all; // name → (ratio, goal)
    return all;
}

double secondsPerFill(QImage& image, int runs) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < runs; ++i) {
        QPainter painter(&image);
        painter.fillRect(image.rect(), QColor(0x16, 0x16, 0x1A));
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / runs;
}

void frame(benchmark::State& state, const std::string& name, PetCharacter character, int side, double goal) {
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    TukFrame tuk;
    tuk.character = character;
    tuk.hue = 0.55;
    tuk.extras = side >= 40;
    double ours = 0;
    double t = 1.0;
    for (auto _ : state) {
        tuk.t = t;
        t += 1.0 / 15;
        const auto start = std::chrono::steady_clock::now();
        {
            QPainter painter(&image);
            TukPainter::draw(painter, QSizeF(side, side), tuk);
        }
        ours += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(image.constBits());
    }
    const double reference = secondsPerFill(image, 2000);
    const double ratio = ours / static_cast<double>(state.iterations()) / reference;
    state.counters["ratio"] = ratio;
    ratios()[name] = {ratio, goal};
}

void registerAll() {
    for (PetCharacter character : allCharacters()) {
        for (auto [side, goal] : {std::pair{64, 1000.0}, std::pair{230, 2000.0}}) {
            const std::string name =
                "TukFrame/" + std::string(toString(character)) + "/" + std::to_string(side);
            benchmark::RegisterBenchmark(name.c_str(), [name, character, side,
                                                        goal](benchmark::State& state) {
                frame(state, name, character, side, goal);
            })->Unit(benchmark::kMicrosecond);
        }
    }
}
} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    registerAll();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    int failed = 0;
    for (const auto& [name, result] : ratios()) {
        if (result.first > result.second) {
            std::fprintf(stderr, "%s: %.0f× a plain fill, over the goal of %.0f×\n", name.c_str(),
                         result.first, result.second);
            ++failed;
        }
    }
    return failed ? 1 : 0;
}
