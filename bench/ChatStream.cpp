// A 2,000-piece answer streamed into the chat (model and panel, offscreen) at the end of a
// 500-message conversation, as a ratio to the same answer in an empty conversation. A streamed piece
// must cost the same however long the conversation is: the goal is 1.2.
#include "Kivro/Base/NotchStatus.h"
#include "Kivro/Chat/ChatModel.h"
#include "Kivro/Chat/ChatPanel.h"
#include "Kivro/Chat/ReminderStore.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

using namespace kivro;

namespace {

constexpr int kPieces = 2000;
constexpr double kGoal = 1.2;
double g_empty = 0;
double g_long = 0;

ReminderStore& reminders() {
    static ReminderStore* store = [] {
        ReminderStore::Environment env;
        env.file = std::filesystem::temp_directory_path() / "kivro-bench-reminders.json";
        return new ReminderStore(std::move(env));
    }();
    return *store;
}

double streamInto(int earlier) {
    ChatModel chat;
    for (int i = 0; i < earlier; ++i) {
        if (i % 2)
            chat.reply(QStringLiteral(
                           "An earlier **answer** number %1 with `code` and a [link](https://example.com).")
                           .arg(i));
        else
            chat.note(QStringLiteral("Note %1").arg(i), QStringLiteral("bell.fill"));
    }
    NotchStatus status;
    ChatPanel panel(chat, reminders(), status);
    panel.resize(560, 320);
    panel.show();
    chat.reply(QString());
    const QString id = chat.messages().back().id;
    // The conversation is laid out and drawn before the answer starts.
    for (int i = 0; i < 10; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kPieces; ++i) {
        chat.appendText(id, QStringLiteral("word "));
        if (i % 20 == 0)
            QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void stream(benchmark::State& state, int earlier, double& total) {
    for (auto _ : state)
        total += streamInto(earlier);
    total /= static_cast<double>(state.iterations());
}

} // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RegisterBenchmark("ChatStream/empty", [](benchmark::State& s) { stream(s, 0, g_empty); })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::RegisterBenchmark("ChatStream/500", [](benchmark::State& s) { stream(s, 500, g_long); })
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const double ratio = g_long / g_empty;
    std::fprintf(stderr, "ChatStream: 500 messages take %.2f× an empty conversation (goal %.1f×)\n", ratio,
                 kGoal);
    return ratio > kGoal ? 1 : 0;
}
