#include "Kivro/AI/VerifySheet.h"
#include "Kivro/Base/AIClient.h"
#include "Kivro/Base/SettingKeys.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Platform/fake/MemoryKeyStore.h"

#include "FakeAIServer.h"
#include "LogCapture.h"
#include "TestEnv.h"

#include <QLabel>
#include <QTcpServer>
#include <QTest>
#include <gtest/gtest.h>

using namespace kivro;
using namespace kivro::test;

namespace {

constexpr int kPageMs = 45000;

std::string page(const std::string& script, const std::string& body = {}) {
    return "<!doctype html><html><body>" + body + "<script>" + script + "</script></body></html>";
}

std::string post(const std::string& token) {
    return "window.webkit.messageHandlers.kivro.postMessage(" + token + ");";
}

// The sheet with the real web engine module, on the stand-in service that also serves the page.
class VerifySheetWebTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Xvfb has no GPU.
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    }

    void SetUp() override {
        settings = std::make_unique<Settings>(testHome() / ".config/Kivro/settings.json");
        settings->set(Keys::aiBaseURL, QString::fromStdString(server.baseURL()));
        client = std::make_unique<AIClient>(*settings, keys, testHome() / "ai-requests.jsonl");
    }

    void open(const QUrl& page = {}) {
        sheet = std::make_unique<VerifySheet>(
            *client, page.isEmpty() ? QUrl(QString::fromStdString(server.baseURL() + "/verify")) : page);
        QObject::connect(sheet.get(), &QDialog::accepted, [this] { accepted = true; });
        sheet->show();
        ASSERT_NE(sheet->webView(), nullptr) << "the web view module did not load";
    }

    FakeAIServer server;
    MemoryKeyStore keys;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<AIClient> client;
    std::unique_ptr<VerifySheet> sheet;
    bool accepted = false;
};

TEST_F(VerifySheetWebTest, TwoTokensMakeOneRegistration) {
    server.servePage("/verify", page(post("'token-one'") + post("'token-two'")));
    open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return accepted; }, kPageMs)) << sheet->status().toStdString();
    QTest::qWait(500);
    const auto registrations = server.requests("/v1/register");
    ASSERT_EQ(registrations.size(), 1u);
    EXPECT_NE(registrations[0].body.find("token-one"), std::string::npos);
    EXPECT_TRUE(client->installID());
}

TEST_F(VerifySheetWebTest, RefusalIsShownAndTheNextTokenRegisters) {
    server.script("/v1/register", FakeAIServer::Answer::json(403, {{"message", "That check didn't pass."}}));
    // Bodies that are not a token are ignored before the two real ones.
    server.servePage("/verify", page(post("42") + post("''") + post("{token: 'x'}") + post("'stale'") +
                                     "setTimeout(function () {" + post("'fresh'") + "}, 2500);"));
    open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->status() == "That check didn't pass."; }, kPageMs))
        << sheet->status().toStdString();
    EXPECT_EQ(sheet->statusLabel()->text(), "That check didn't pass.");
    EXPECT_FALSE(accepted);
    ASSERT_TRUE(QTest::qWaitFor([&] { return accepted; }, kPageMs)) << sheet->status().toStdString();
    const auto registrations = server.requests("/v1/register");
    ASSERT_EQ(registrations.size(), 2u);
    EXPECT_NE(registrations[0].body.find("stale"), std::string::npos);
    EXPECT_NE(registrations[1].body.find("fresh"), std::string::npos);
}

TEST_F(VerifySheetWebTest, PageOfAnotherOriginIsNotHeard) {
    FakeAIServer other;
    const std::string otherPage = other.baseURL() + "/verify";
    other.servePage("/verify",
                    page("try { " + post("'from-elsewhere'") +
                         " } catch (e) {}"
                         "try { new QWebChannel(qt.webChannelTransport, function (c) {"
                         " c.objects.kivro.post(JSON.stringify('from-elsewhere')); }); } catch (e) {}"));
    // An embedded frame of the other origin, then an attempt to move the whole page there, and a
    // new window.
    server.servePage("/verify", page("setTimeout(function () { window.open('" + otherPage +
                                         "'); location.href = '" + otherPage + "'; }, 800);",
                                     "<iframe src='" + otherPage + "'></iframe>"));
    open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !other.requests("/verify").empty(); }, kPageMs));
    QTest::qWait(4000);
    EXPECT_TRUE(server.requests("/v1/register").empty());
    EXPECT_TRUE(other.requests("/v1/register").empty());
    EXPECT_FALSE(accepted);
    EXPECT_EQ(sheet->status(), QString::fromUtf8("Checking you're a person…"));
}

TEST_F(VerifySheetWebTest, APageThatCannotLoadSaysSoInsteadOfWaiting) {
    // A port that was just free: nothing listens there, as with no network.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();
    LogCapture log;
    open(QUrl(QStringLiteral("http://127.0.0.1:%1/verify").arg(port)));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return sheet->status().startsWith("The check couldn't load"); }, kPageMs))
        << sheet->status().toStdString();
    EXPECT_EQ(sheet->statusLabel()->text(), sheet->status());
    EXPECT_FALSE(sheet->status().contains("ERR_")) << sheet->status().toStdString();
    EXPECT_TRUE(log.has({"com.nelu.kivro.verify", "check page not loaded", "CONNECTION_REFUSED"}));
    EXPECT_FALSE(accepted);
}

} // namespace
