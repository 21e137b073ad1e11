#include "AIClientFixture.h"

#include "Kivro/Platform/linux/SecretServiceKeyStore.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>

using namespace kivro;
using namespace kivro::test;

namespace {

bool secretServiceReachable() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    const auto* names = bus.interface();
    return names->isServiceRegistered("org.freedesktop.secrets").value() ||
           names->activatableServiceNames().value().contains("org.freedesktop.secrets");
}

std::vector<std::filesystem::path> filesUnder(const std::filesystem::path& root) {
    std::vector<std::filesystem::path> out;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        if (entry.is_regular_file())
            out.push_back(std::filesystem::relative(entry.path(), root));
    return out;
}

// The real keyring backend on the test session's own bus, where no Secret Service runs.
class SecretServiceKeyStoreTest : public AIClientFixture {
protected:
    void SetUp() override {
        if (secretServiceReachable())
            GTEST_SKIP() << "a Secret Service runs on this bus; the test needs a desktop without one";
        AIClientFixture::SetUp();
        client = std::make_unique<AIClient>(*settings, store, logFile);
    }

    SecretServiceKeyStore store;
};

} // namespace

TEST_F(SecretServiceKeyStoreTest, ReportsTheStoreUnavailable) {
    std::optional<KeyStore::ReadResult> read;
    QElapsedTimer clock;
    clock.start();
    store.data("installKey", nullptr, [&](const KeyStore::ReadResult& r) { read = r; });
    ASSERT_TRUE(waitFor([&] { return read.has_value(); }, 30000));
    EXPECT_EQ(read->status, KeyStore::ReadResult::Status::unavailable) << read->detail.toStdString();
    EXPECT_LT(clock.elapsed(), 30000);

    std::optional<bool> stored;
    store.set(QByteArray(32, 'k'), "installKey", nullptr, [&](bool ok) { stored = ok; });
    ASSERT_TRUE(waitFor([&] { return stored.has_value(); }, 30000));
    EXPECT_FALSE(*stored);
}

TEST_F(SecretServiceKeyStoreTest, AIStaysOffWithAClearMessageAndNoKeyFile) {
    const auto before = filesUnder(testHome());
    auto result = registerWith("token");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().description(), KeyStore::unavailableText());
    EXPECT_FALSE(client->installID());
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(filesUnder(testHome()), before) << "nothing may be written in place of the keyring";
}
