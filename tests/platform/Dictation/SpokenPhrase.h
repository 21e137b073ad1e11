#pragma once

#include "TestEnv.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace kivro::test {

// The phrase the speech engine is checked with: said by espeak-ng's American voice, it is one
// that PocketSphinx's English model hears word for word.
inline constexpr const char* kPhrase = "how are you";

inline bool run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " failed: " << process.readAllStandardError().toStdString();
        return false;
    }
    return true;
}

// `phrase` spoken into a 16 kHz mono 16-bit WAV file in the test's home, with `padSeconds` of
// quiet before and after.
inline std::filesystem::path spokenWav(const std::string& phrase, double padSeconds = 0.3) {
    const auto dir = makeTempDir("speech");
    const auto raw = dir / "espeak.wav";
    const auto wav = dir / "phrase.wav";
    run("espeak-ng", {"-v", "en-us", "-s", "150", "-w", QString::fromStdString(raw.string()),
                      QString::fromStdString(phrase)});
    run("sox", {QString::fromStdString(raw.string()), "-r", "16000", "-c", "1", "-b", "16",
                QString::fromStdString(wav.string()), "pad", QString::number(padSeconds),
                QString::number(padSeconds)});
    return wav;
}

// The samples of a 16-bit mono WAV file as floats; the header is the 44 bytes sox writes.
inline std::vector<float> wavSamples(const std::filesystem::path& wav) {
    std::ifstream in(wav, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    std::vector<float> samples;
    for (std::size_t at = 44; at + 1 < bytes.size(); at += 2) {
        const auto value =
            std::int16_t(std::uint8_t(bytes[at]) | (std::uint16_t(std::uint8_t(bytes[at + 1])) << 8));
        samples.push_back(float(value) / 32768.0f);
    }
    return samples;
}

} // namespace kivro::test
