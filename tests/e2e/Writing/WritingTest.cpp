#include "tests/platform/Linux/X11Driver.h"

#include "FakeAIServer.h"
#include "RegisteredInstall.h"
#include "RunningKivro.h"
#include "TestEnv.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include "AccessibleTree.h"

using namespace kivro;
using namespace kivro::test;

namespace {

std::string delta(const std::string& text) {
    return "event: delta\ndata: " + nlohmann::json{{"text", text}}.dump() + "\n\n";
}
FakeAIServer::Answer answer(const std::string& text) {
    return FakeAIServer::Answer::events({delta(text), "event: done\ndata: {}\n\n"});
}

bool press(const QStringList& keys) {
    return QProcess::execute("xdotool", QStringList{"key", "--clearmodifiers"} + keys) == 0;
}

// A fixture app whose fields are dumped to a file on every change.
class Fixture {
public:
    explicit Fixture(QStringList arguments) {
        m_dump = QString::fromStdString((makeTempDir("fixture") / "fields.json").string());
        arguments << "--dump" << m_dump;
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(KIVRO_A11Y_FIXTURE, arguments);
        m_process.waitForStarted(5000);
    }
    ~Fixture() {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    QString field(const QString& name) const {
        QFile file(m_dump);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(file.readAll()).object().value(name).toString();
    }
    // Started, and its focused field is on the accessibility bus, where the app finds it.
    bool started() const { return QFile::exists(m_dump) && accessible::focusShows(m_process.processId(), 0); }

private:
    QProcess m_process;
    QString m_dump;
};

// AI turned on for the test's home, then the app started on the session's display.
class WritingEndToEnd : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(install.start(server)); }

    void TearDown() override {
        app.reset();
        install.stop();
    }

    void startApp() {
        app = std::make_unique<RunningKivro>();
        ASSERT_TRUE(app->waitFor("launch:done")) << app->stderrText().toStdString();
    }

    std::vector<nlohmann::json> bodies(const std::string& path) const { return server.bodies(path); }

    FakeAIServer server;
    RegisteredInstall install;
    std::unique_ptr<RunningKivro> app;
};

TEST_F(WritingEndToEnd, ControlAltGAnswersInPlace) {
    startApp();
    Fixture fixture({"--focus", "field", "--fill", "field=/K   what is 2+2"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return fixture.started(); }, 30000));
    server.script("/v1/write", answer("4"));
    ASSERT_TRUE(press({"ctrl+alt+g"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return fixture.field("field") == "4"; }, 20000))
        << fixture.field("field").toStdString() << "\n"
        << app->stderrText().toStdString();
    const auto sent = bodies("/v1/write");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["mode"], "answer");
    EXPECT_EQ(sent[0]["text"], "what is 2+2");
    const std::string log = readFile(testHome() / ".local/share/Kivro/ai-requests.jsonl");
    EXPECT_NE(log.find("/v1/write"), std::string::npos);
    EXPECT_NE(log.find("what is 2+2"), std::string::npos);
}

TEST_F(WritingEndToEnd, SelectionRewriteReplacesOnlyTheSelection) {
    startApp();
    Fixture fixture({"--focus", "area", "--fill", "area=one two three", "--select", "area=4,3"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return fixture.started(); }, 30000));
    server.script("/v1/write", answer("TWO"));
    ASSERT_TRUE(press({"ctrl+alt+g"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return fixture.field("area") == "one TWO three"; }, 20000))
        << fixture.field("area").toStdString() << "\n"
        << app->stderrText().toStdString();
    const auto sent = bodies("/v1/write");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["mode"], "rewrite");
    EXPECT_EQ(sent[0]["selection"], "two");
}

TEST_F(WritingEndToEnd, DoubleTapEditsAndReplaceWritesTheChosenVersion) {
    startApp();
    Fixture fixture({"--focus", "field", "--fill", "field=see you tmrw"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return fixture.started(); }, 30000));
    server.script("/v1/edit", answer("See you tomorrow."));
    X11Driver driver;
    ASSERT_TRUE(driver.ok());
    driver.tap(keysym::altR);
    QTest::qWait(60);
    driver.tap(keysym::altR);
    // The edit tab takes the keyboard: the instruction is typed there and sent with Return.
    ASSERT_TRUE(accessible::windowActive(app->pid(), "Kivro") && accessible::focusShows(app->pid()))
        << accessible::tree();
    ASSERT_EQ(QProcess::execute("xdotool", {"type", "--delay", "20", "More formal"}), 0);
    ASSERT_TRUE(press({"Return"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests("/v1/edit").size() == 1; }, 20000))
        << app->stderrText().toStdString();
    QTest::qWait(800);
    ASSERT_TRUE(press({"ctrl+Return"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return fixture.field("field") == "See you tomorrow."; }, 20000))
        << fixture.field("field").toStdString() << "\n"
        << app->stderrText().toStdString();
    EXPECT_EQ(bodies("/v1/edit")[0]["instruction"], "More formal");
    EXPECT_EQ(bodies("/v1/edit")[0]["text"], "see you tmrw");
}

TEST(WebEngineLink, TheAppDoesNotLinkTheWebEngine) {
    QProcess readelf;
    readelf.start("readelf", {"-d", KIVRO_APP_BINARY});
    ASSERT_TRUE(readelf.waitForFinished(10000));
    const QString dynamic = QString::fromUtf8(readelf.readAllStandardOutput());
    ASSERT_TRUE(dynamic.contains("NEEDED")) << dynamic.toStdString();
    EXPECT_FALSE(dynamic.contains("WebEngine", Qt::CaseInsensitive)) << dynamic.toStdString();
    EXPECT_FALSE(dynamic.contains("WebChannel", Qt::CaseInsensitive)) << dynamic.toStdString();
}

} // namespace
