#pragma once

// AI turned on for the test's home, as the human check leaves it: the install registered with the
// stand-in service (its address under "aiBaseURL") and the install key kept in a keyring daemon
// of the test's own on the session bus. For end-to-end tests that link fake_ai_server and hold the
// ctest lock "secret-service".

#include "Kivro/Base/AIClient.h"
#include "Kivro/Base/SettingKeys.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Platform/linux/SecretServiceKeyStore.h"

#include "FakeAIServer.h"
#include "TestEnv.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

namespace kivro::test {

class RegisteredInstall {
public:
    ~RegisteredInstall() { stop(); }

    // Call with ASSERT_NO_FATAL_FAILURE; skips the test without the keyring daemon or `tools`.
    void start(FakeAIServer& server, const QString& tools = QStringLiteral("xdotool")) {
        if (QProcess::execute("sh", {"-c", "command -v gnome-keyring-daemon >/dev/null && command -v " +
                                               tools + " >/dev/null"}) != 0)
            GTEST_SKIP() << "needs gnome-keyring-daemon and " << tools.toStdString();
        QDBusConnectionInterface* names = QDBusConnection::sessionBus().interface();
        ASSERT_FALSE(names->isServiceRegistered("org.freedesktop.secrets").value())
            << "another keyring runs on this bus";
        m_keyring.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_keyring.start("gnome-keyring-daemon", {"--foreground", "--components=secrets", "--unlock"});
        ASSERT_TRUE(m_keyring.waitForStarted(30000));
        m_keyring.write("\n");
        m_keyring.closeWriteChannel();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return names->isServiceRegistered("org.freedesktop.secrets").value(); }, 60000));

        Settings settings(testHome() / ".config/Kivro/settings.json");
        settings.set(Keys::aiBaseURL, QString::fromStdString(server.baseURL()));
        settings.set(Keys::onboarded, true);
        SecretServiceKeyStore keys;
        AIClient client(settings, keys, testHome() / "unused.jsonl");
        std::optional<AIClient::Result<void>> registered;
        client.registerInstall("token", nullptr,
                               [&](AIClient::Result<void> r) { registered = std::move(r); });
        ASSERT_TRUE(QTest::qWaitFor([&] { return registered.has_value(); }, 60000));
        ASSERT_TRUE(*registered) << registered->error().description().toStdString();
    }

    void stop() {
        if (m_keyring.state() != QProcess::NotRunning) {
            m_keyring.terminate();
            m_keyring.waitForFinished(5000);
        }
    }

private:
    QProcess m_keyring;
};

} // namespace kivro::test
