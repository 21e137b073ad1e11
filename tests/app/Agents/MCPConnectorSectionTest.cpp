#include "Kivro/Agents/MCPConnectorSection.h"

#include "Kivro/Agents/MCPConnector.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Kit/ElidedLabel.h"
#include "Kivro/Platform/fake/FakeClock.h"
#include "KivroCore/MCP/MCPRequestLog.h"
#include "KivroCore/Support/Paths.h"
#include "TestEnv.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFileSystemWatcher>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <unistd.h>

using namespace kivro;
using namespace std::chrono_literals;

namespace {

struct Fake {
    std::mutex gate; // held by the test to keep a switch run in progress
    std::atomic<std::size_t> requests = 0;
    std::vector<std::string> installed;

    MCPConnector::Links links() {
        MCPConnector::Links l;
        l.installedClients = [this] {
            std::vector<MCPClient> out;
            for (const std::string& id : installed)
                out.push_back(*MCPClient::find(id));
            return out;
        };
        l.currentCommand = [](const MCPClient&) { return std::optional<std::string>(); };
        l.connect = [this](const MCPClient&) {
            std::lock_guard lock(gate);
            return MCPLink::Status::connected();
        };
        l.disconnect = [](const MCPClient&) { return MCPLink::Status::notConnected(); };
        l.shimExists = [] { return false; };
        l.installShim = [] {};
        l.requestCount = [this] { return requests.load(); };
        l.lastRequest = [] { return std::optional<TimePoint>(std::chrono::system_clock::now() - 5min); };
        return l;
    }
};

QLabel* detailOf(MCPConnectorSection& section, const char* id) {
    QWidget* row = section.rowsBox()->findChild<QWidget*>(QStringLiteral("row-") + id);
    return row ? row->findChild<QLabel*>(QStringLiteral("detail")) : nullptr;
}

} // namespace

TEST(MCPConnectorSectionTest, ShowsRowsSpinnersAndRestartMarks) {
    Settings settings(test::makeTempDir("settings") / "settings.json");
    Fake fake;
    MCPConnector connector(settings, fake.links());
    MCPConnectorSection section(connector);
    EXPECT_TRUE(section.emptyLabel()->isHidden()) << "no empty line before the first refresh";
    section.show();
    connector.waitForIdle();
    EXPECT_FALSE(section.emptyLabel()->isHidden());
    EXPECT_TRUE(section.requestsLabel()->isHidden());

    fake.installed = {"cursor", "codex"};
    {
        std::unique_lock hold(fake.gate);
        section.autoSwitch()->click();
        EXPECT_TRUE(connector.busy());
        EXPECT_FALSE(section.autoSwitch()->isEnabled());
    }
    connector.waitForIdle();
    EXPECT_TRUE(section.autoSwitch()->isEnabled());
    EXPECT_TRUE(section.autoSwitch()->isChecked());
    EXPECT_TRUE(section.emptyLabel()->isHidden());
    ASSERT_TRUE(detailOf(section, "cursor"));
    EXPECT_EQ(detailOf(section, "cursor")->text(), "Restart needed");
    EXPECT_EQ(detailOf(section, "cursor")->palette().color(QPalette::WindowText), QColor(255, 149, 0));
    EXPECT_EQ(detailOf(section, "codex")->text(), "Connected");
}

// Switched on over an app whose settings hold a server named "kivro" of the user's own, the
// section says on that app's row why it is not connected, and the file stays as it was.
TEST(MCPConnectorSectionTest, AServerOfOurNameThatIsTheUsersIsSaidOnItsRow) {
    const std::filesystem::path file = paths::home() / ".cursor" / "mcp.json";
    const std::string mine = R"({"mcpServers": {"kivro": {"command": "node", "args": ["my-kivro.js"]}}})";
    test::writeFile(file, mine);
    Settings settings(test::makeTempDir("settings") / "settings.json");
    MCPConnector::Links links = MCPConnector::Links::real();
    links.installedClients = [] { return std::vector<MCPClient>{*MCPClient::find("cursor")}; };
    MCPConnector connector(settings, links);
    MCPConnectorSection section(connector);
    section.show();
    connector.waitForIdle();
    ASSERT_TRUE(detailOf(section, "cursor"));
    EXPECT_EQ(detailOf(section, "cursor")->text(), "Not connected");

    section.autoSwitch()->click();
    connector.waitForIdle();
    EXPECT_EQ(detailOf(section, "cursor")->text(),
              "It already has another server named \"kivro\": rename it to connect Kivro");
    EXPECT_EQ(test::readFile(file), mine);
}

TEST(MCPConnectorSectionTest, SpinnerPerRowWhileBusy) {
    Settings settings(test::makeTempDir("settings") / "settings.json");
    Fake fake;
    fake.installed = {"cursor", "codex"};
    MCPConnector connector(settings, fake.links());
    MCPConnectorSection section(connector);
    section.show();
    connector.waitForIdle();
    std::unique_lock hold(fake.gate);
    section.autoSwitch()->click();
    EXPECT_EQ(section.rowsBox()->findChildren<QProgressBar*>().size(), 2);
    hold.unlock();
    connector.waitForIdle();
    EXPECT_TRUE(section.rowsBox()->findChildren<QProgressBar*>().isEmpty());
}

// The command it shows for other apps runs as typed, before anyone pressed Copy.
TEST(MCPConnectorSectionTest, TheCommandItShowsIsThereToRun) {
    Settings settings(test::makeTempDir("settings") / "settings.json");
    MCPConnector::Links links = MCPConnector::Links::real();
    links.installedClients = [] { return std::vector<MCPClient>{}; };
    MCPConnector connector(settings, links);
    MCPConnectorSection section(connector);
    section.show();
    connector.waitForIdle();
    auto* command = section.findChild<ElidedLabel*>(QStringLiteral("command"));
    ASSERT_TRUE(command);
    const std::string path = command->text().toStdString();
    EXPECT_EQ(path, MCPLink::shimURL().string());
    EXPECT_EQ(::access(path.c_str(), X_OK), 0) << path << ": " << std::strerror(errno);
    EXPECT_NE(test::readFile(path).find("kivro-mcp"), std::string::npos);
}

TEST(MCPConnectorSectionTest, CopyRewritesTheLauncherAndCountsRequests) {
    Settings settings(test::makeTempDir("settings") / "settings.json");
    Fake fake;
    fake.requests = 1;
    MCPConnector connector(settings, fake.links());
    MCPConnectorSection section(connector);
    section.show();
    connector.waitForIdle();
    EXPECT_FALSE(section.requestsLabel()->isHidden());
    EXPECT_EQ(section.requestsLabel()->text(), "1 request from AI apps, last 5 minutes ago");

    std::filesystem::remove(MCPLink::shimURL());
    section.copyButton()->click();
    EXPECT_TRUE(std::filesystem::exists(MCPLink::shimURL()));
    EXPECT_EQ(section.copyButton()->text(), "Copied");
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), MCPLink::shimURL().string());
}

TEST(MCPConnectorSectionTest, TheRequestCountFollowsTheLogAndItsAgeTicksWhileShown) {
    auto owned = std::make_unique<FakeClock>();
    FakeClock& clock = *owned;
    Platform::setClock(std::move(owned));
    const auto now = [&clock] { return dates::fromReferenceSeconds(clock.date()); };
    const std::filesystem::path log = test::makeTempDir("support") / "mcp-requests.jsonl";
    // The log keeps whole seconds; the clock stands half a second past them.
    MCPRequestLog::append("search_memory", now() - 50s, log);
    clock.advance(0.5);

    Settings settings(test::makeTempDir("settings") / "settings.json");
    Fake fake;
    MCPConnector::Links links = fake.links();
    links.requestCount = [log] { return MCPRequestLog::count(log); };
    links.lastRequest = [log] { return MCPRequestLog::lastRequest(log); };
    links.requestLog = log;
    MCPConnector connector(settings, links);
    MCPConnectorSection section(connector);
    section.show();
    connector.waitForIdle();
    const QLabel* requests = section.requestsLabel();
    EXPECT_EQ(requests->text(), "1 request from AI apps, last 50 seconds ago");
    clock.advance(1);
    EXPECT_EQ(requests->text(), "1 request from AI apps, last 51 seconds ago");
    clock.advance(9);
    EXPECT_EQ(requests->text(), "1 request from AI apps, last 1 minute ago");

    // An AI app asks while the section is open.
    MCPRequestLog::append("list_todos", now() - 2.5s, log);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return requests->text() == "2 requests from AI apps, last 2 seconds ago"; }, 5000))
        << requests->text().toStdString();

    // Hidden: nothing is followed and nothing ticks.
    section.hide();
    EXPECT_EQ(section.findChild<QFileSystemWatcher*>(), nullptr);
    EXPECT_EQ(clock.pendingCount(), 0);
    MCPRequestLog::append("get_clipboard", now(), log);
    section.show();
    connector.waitForIdle();
    EXPECT_EQ(requests->text(), "3 requests from AI apps, last now");
    Platform::setClock(nullptr);
}
