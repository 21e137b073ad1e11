#include "Kivro/Base/HUDModel.h"
#include "Kivro/Base/NotchStatus.h"
#include "Kivro/Base/SettingKeys.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Memory/MemoryModel.h"
#include "Kivro/Platform/Accessibility.h"
#include "Kivro/Platform/FrontApp.h"

#include "TestEnv.h"
#include "WholeWindowCapture.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace kivro;

namespace {

std::vector<std::string> fileLines(const std::filesystem::path& path) {
    std::vector<std::string> out;
    std::istringstream in(test::readFile(path));
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// Every byte of the database and its journal files, read while the store is open or after.
std::string databaseBytes() {
    std::string all;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        std::filesystem::path file = MemoryModel::storeURL();
        file += suffix;
        if (std::filesystem::exists(file))
            all += test::readFile(file);
    }
    return all;
}

} // namespace

// A window full of secrets among ordinary sentences, captured once through the accessibility
// bus with Memory on: not one planted secret reaches the database files, every sentence does.
TEST(CaptureAtspi, PlantedSecretsNeverReachTheDatabaseFiles) {
    ASSERT_TRUE(Platform::accessibility().isAvailable());
    const auto source = test::sourceDir() / "tests/fixtures/capture/secrets.txt";
    std::vector<std::string> secrets;
    std::vector<std::string> sentences;
    bool inKey = false;
    for (const auto& line : fileLines(source)) {
        if (line.starts_with("# secret: ")) {
            secrets.push_back(line.substr(10));
            continue;
        }
        if (line.empty() || line.starts_with("#"))
            continue;
        if (line.starts_with("-----BEGIN"))
            inKey = true;
        if (inKey) {
            if (line.find("-----") == std::string::npos)
                secrets.push_back(line);
            inKey = line.find("-----END") == std::string::npos;
            continue;
        }
        bool planted = false;
        for (const auto& secret : secrets)
            planted = planted || line.find(secret) != std::string::npos;
        if (!planted && line.find(':') == std::string::npos)
            sentences.push_back(line);
    }
    ASSERT_GT(secrets.size(), 30u);
    ASSERT_GE(sentences.size(), 8u);
    const std::string resetToken = "Xk92LmQ7vR4tZp8WcN3bH6yJ1sD5fG0a";
    secrets.push_back(resetToken);

    QProcess fixture;
    fixture.setProgram(KIVRO_A11Y_FIXTURE);
    fixture.setArguments(
        {"--labels-file", QString::fromStdString(source.string()), "--title",
         QString::fromStdString("Reset link https://accounts.example.com/reset?token=" + resetToken),
         "--focus", "field"});
    fixture.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    fixture.start();
    ASSERT_TRUE(fixture.waitForStarted(5000));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            auto app = Platform::frontApp().current();
            if (!app || app->pid != fixture.processId())
                return false;
            // The bridge shows the labels a moment after the window maps: wait for the last one.
            auto window = Platform::accessibility().focusedWindow(fixture.processId(), {});
            return window && !window->nodes.empty() && window->nodes.back().text == sentences.back();
        },
        15000));

    Settings settings(test::testHome() / "settings.json");
    settings.set(Keys::memoryEnabled, true);
    HUDModel hud;
    NotchStatus status;
    {
        MemoryModel model(settings, hud, status);
        test::readWindowsWhole(model);
        QSignalSpy stored(&model, &MemoryModel::stored);
        model.apply();
        // Capture starts once the desktop has said that accessibility is on.
        ASSERT_TRUE(QTest::qWaitFor([&] { return model.isCapturing(); }, 60000));
        ASSERT_TRUE(stored.wait(60000)) << "one capture through the real walk";

        const std::string open = databaseBytes();
        ASSERT_FALSE(open.empty());
        for (const auto& secret : secrets)
            EXPECT_EQ(open.find(secret), std::string::npos)
                << "planted secret in the open database: " << secret;
        for (const auto& sentence : sentences)
            EXPECT_FALSE(model.store()->recall().search(sentence, 5).empty()) << sentence;
        model.shutdown();
    }
    fixture.kill();
    fixture.waitForFinished(5000);

    const std::string closed = databaseBytes();
    for (const auto& secret : secrets)
        EXPECT_EQ(closed.find(secret), std::string::npos)
            << "planted secret in the closed database: " << secret;
}
