#include "KivroCore/Agents/ForeignFile.h"
#include "KivroCore/Support/Paths.h"

#include "RunningKivro.h"
#include "TestEnv.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <sys/stat.h>

using namespace kivro;
namespace fs = std::filesystem;

namespace {

bool eventually(const std::function<bool()>& condition, int ms = 20000) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > ms)
            return condition();
        QThread::msleep(50);
    }
    return true;
}

std::string readOrEmpty(const fs::path& path) {
    std::error_code ec;
    return fs::exists(path, ec) ? test::readFile(path) : std::string();
}

// The program as a user starts it, with no AI tool on PATH and a login shell that answers nothing,
// so every link is an edit of the app's settings file.
QProcessEnvironment withoutTools() {
    QProcessEnvironment env = test::RunningKivro::environment();
    env.insert("PATH", "/usr/bin:/bin");
    env.insert("SHELL", "/bin/false");
    return env;
}

} // namespace

TEST(MCPAutoConnect, ALaunchLinksTheInstalledAppsAndTheLauncherAnswers) {
    test::writeFile(paths::configFolder() / "settings.json", "{\"mcpAutoConnect\": true}\n");
    const fs::path cursor = paths::home() / ".cursor" / "mcp.json";
    const std::string original =
        "{\n    \"mcpServers\": {\n        \"notes\": {\"command\": \"/opt/notes/serve\"}\n    }\n}\n";
    test::writeFile(cursor, original);
    fs::permissions(cursor, fs::perms(0600));
    fs::create_directories(paths::home() / ".codex");
    const fs::path codex = paths::home() / ".codex" / "config.toml";
    const fs::path shim = paths::dataHome() / "Kivro" / "bin" / "kivro-mcp";
    const fs::path backup = ForeignFile::backupPath(cursor);
    const fs::path settings = paths::configFolder() / "settings.json";

    struct stat backupBefore {};
    {
        test::RunningKivro kivro({"--no-onboarding"}, withoutTools());
        ASSERT_TRUE(kivro.waitFor("launch:done")) << kivro.stderrText().toStdString();
        ASSERT_TRUE(eventually([&] {
            auto json = nlohmann::json::parse(readOrEmpty(cursor), nullptr, false);
            return json.is_object() && json["mcpServers"].contains("kivro");
        })) << readOrEmpty(cursor);
        auto json = nlohmann::json::parse(test::readFile(cursor));
        EXPECT_EQ(json["mcpServers"]["kivro"]["command"], shim.string());
        EXPECT_EQ(json["mcpServers"]["notes"]["command"], "/opt/notes/serve");
        ASSERT_TRUE(eventually([&] {
            return readOrEmpty(codex).find("[mcp_servers.kivro]") != std::string::npos;
        })) << readOrEmpty(codex);
        EXPECT_NE(test::readFile(codex).find(shim.string()), std::string::npos);
        EXPECT_EQ(test::readFile(backup), original);
        // Both apps are recorded as tried, so the next launch leaves them to the user.
        ASSERT_TRUE(eventually([&] {
            auto stored = nlohmann::json::parse(readOrEmpty(settings), nullptr, false);
            if (!stored.is_object() || !stored["mcpAttemptedClients"].is_array())
                return false;
            const auto& tried = stored["mcpAttemptedClients"];
            return std::find(tried.begin(), tried.end(), "cursor") != tried.end() &&
                   std::find(tried.begin(), tried.end(), "codex") != tried.end();
        })) << readOrEmpty(settings);

        QProcess ping;
        ping.start(QString::fromStdString(shim.string()), {});
        ASSERT_TRUE(ping.waitForStarted(5000));
        ping.write("{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"ping\"}\n");
        ping.closeWriteChannel();
        ASSERT_TRUE(ping.waitForFinished(10000));
        const std::string answer = ping.readAllStandardOutput().toStdString();
        EXPECT_NE(answer.find("\"result\":{}"), std::string::npos) << answer;
        EXPECT_NE(answer.find("\"id\":1"), std::string::npos) << answer;

        ASSERT_EQ(::stat(backup.c_str(), &backupBefore), 0);
        EXPECT_EQ(backupBefore.st_mode & 07777, 0600u);
        EXPECT_TRUE(kivro.stop());
    }

    // The user takes our entry out of Cursor by hand; a stale launcher shows when the next
    // launch has refreshed it.
    auto json = nlohmann::json::parse(test::readFile(cursor));
    json["mcpServers"].erase("kivro");
    const std::string edited = json.dump(4) + "\n";
    test::writeFile(cursor, edited);
    test::writeFile(shim, "#!/bin/sh\nexec /old/place/kivro-mcp\n");
    {
        test::RunningKivro kivro({"--no-onboarding"}, withoutTools());
        ASSERT_TRUE(kivro.waitFor("launch:done")) << kivro.stderrText().toStdString();
        ASSERT_TRUE(eventually([&] { return readOrEmpty(shim).find("/old/place") == std::string::npos; }))
            << "the launcher was not refreshed";
        QThread::msleep(1000);
        EXPECT_TRUE(kivro.stop());
    }
    struct stat backupAfter {};
    ASSERT_EQ(::stat(backup.c_str(), &backupAfter), 0);
    EXPECT_EQ(backupAfter.st_ino, backupBefore.st_ino);
    EXPECT_EQ(backupAfter.st_mtim.tv_sec, backupBefore.st_mtim.tv_sec);
    EXPECT_EQ(backupAfter.st_mtim.tv_nsec, backupBefore.st_mtim.tv_nsec);
    EXPECT_EQ(test::readFile(backup), original);
    EXPECT_EQ(test::readFile(cursor), edited) << "an app already tried was linked again";
}
