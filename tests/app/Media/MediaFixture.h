#pragma once

#include "Kivro/Base/NotchStatus.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Media/LyricsModel.h"
#include "Kivro/Media/MediaController.h"
#include "Kivro/Platform/fake/FakeClock.h"

#include "TestEnv.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

namespace kivro::test {

// Runs events until `done` holds or `ms` pass (a loaded machine may take most of a minute).
inline bool waitFor(const std::function<bool()>& done, int ms = 60000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// A controller whose adapter is a shell script in a private folder: it appends its arguments to
// "calls.log" and the player it was told about to "players.log"; as "stream" it prints the file
// "out" when there is one and then stays while the file "hold" exists.
struct MediaFixture : ::testing::Test {
    void SetUp() override {
        auto clock = std::make_unique<FakeClock>();
        fakeClock = clock.get();
        Platform::setClock(std::move(clock));
        dir = makeTempDir("adapter");
        script = dir / "kivro-nowplaying";
        writeFile(script, "#!/bin/sh\n"
                          "cd '" +
                              dir.string() +
                              "'\n"
                              "echo \"$*\" >> calls.log\n"
                              "echo \"${KIVRO_NOWPLAYING_PLAYER:-none}\" >> players.log\n"
                              "if [ \"$1\" = stream ]; then\n"
                              "  [ -f out ] && cat out\n"
                              "  while [ -f hold ]; do sleep 0.05; done\n"
                              "fi\n"
                              "exit 0\n");
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        media->setProgram(QString::fromStdString(script.string()));
    }

    QStringList calls() const {
        QFile file(QString::fromStdString((dir / "calls.log").string()));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    QStringList players() const {
        QFile file(QString::fromStdString((dir / "players.log").string()));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
    }
    void hold() { writeFile(dir / "hold", ""); }
    void release() { std::filesystem::remove(dir / "hold"); }

    FakeClock* fakeClock = nullptr;
    std::filesystem::path dir;
    std::filesystem::path script;
    Settings settings{testHome() / "settings.json"};
    LyricsModel lyrics{settings};
    NotchStatus status;
    std::unique_ptr<MediaController> media = std::make_unique<MediaController>(settings, lyrics, status);
};

} // namespace kivro::test
