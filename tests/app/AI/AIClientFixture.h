#pragma once

#include "Kivro/Base/AIClient.h"
#include "Kivro/Base/SettingKeys.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Platform/fake/MemoryKeyStore.h"

#include "FakeAIServer.h"
#include "TestEnv.h"

#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

// Readable failure messages and parameter names for Qt texts.
inline std::ostream& operator<<(std::ostream& os, const QString& text) {
    return os << text.toStdString();
}
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace kivro::test {

inline std::string delta(const std::string& text) {
    return "event: delta\ndata: " + nlohmann::json{{"text", text}}.dump() + "\n\n";
}
inline std::string doneEvent() {
    return "event: done\ndata: {}\n\n";
}

// What a stream gave, gathered while it ran.
struct StreamOutcome {
    QStringList pieces;
    bool finished = false;
    std::optional<AIError> error;
    bool ended() const { return finished || error.has_value(); }
};

// A client on a private settings file and an in-memory key store, talking to a fresh stand-in
// of the AI service.
class AIClientFixture : public ::testing::Test {
protected:
    explicit AIClientFixture(const std::string& prefix = {}) : server(prefix) {}

    void SetUp() override {
        settings = std::make_unique<Settings>(testHome() / ".config/Kivro/settings.json");
        settings->set(Keys::aiBaseURL, QString::fromStdString(server.baseURL()));
        logFile = testHome() / ".local/share/Kivro/ai-requests.jsonl";
        client = std::make_unique<AIClient>(*settings, keys, logFile);
    }

    static bool waitFor(const std::function<bool()>& condition, int ms = 10000) {
        return QTest::qWaitFor(condition, ms);
    }

    AIClient::Result<void> registerWith(const QString& token) {
        std::optional<AIClient::Result<void>> result;
        client->registerInstall(token, nullptr, [&](AIClient::Result<void> r) { result = std::move(r); });
        EXPECT_TRUE(waitFor([&] { return result.has_value(); }));
        return result.value_or(std::unexpected(AIClient::Failure(QStringLiteral("no answer"))));
    }

    void registerOrFail() {
        auto result = registerWith("token");
        ASSERT_TRUE(result) << result.error().description().toStdString();
        ASSERT_TRUE(client->installID());
    }

    StreamOutcome runStream(const QString& path, const nlohmann::json& body = {{"text", "hi"}}) {
        StreamOutcome out;
        auto stream = client->stream(path, body);
        QObject::connect(stream.get(), &AIStream::piece, [&](const QString& p) { out.pieces << p; });
        QObject::connect(stream.get(), &AIStream::finished, [&] { out.finished = true; });
        QObject::connect(stream.get(), &AIStream::failed, [&](const AIError& e) { out.error = e; });
        EXPECT_TRUE(waitFor([&] { return out.ended(); }));
        return out;
    }

    AIClient::Result<nlohmann::json> runJson(const QString& path,
                                             const nlohmann::json& body = {{"day", "x"}}) {
        std::optional<AIClient::Result<nlohmann::json>> result;
        client->json(path, body, nullptr, [&](AIClient::Result<nlohmann::json> r) { result = std::move(r); });
        EXPECT_TRUE(waitFor([&] { return result.has_value(); }));
        return result.value_or(std::unexpected(AIClient::Failure(QStringLiteral("no answer"))));
    }

    FakeAIServer server;
    MemoryKeyStore keys;
    std::unique_ptr<Settings> settings;
    std::filesystem::path logFile;
    std::unique_ptr<AIClient> client;
};

} // namespace kivro::test
