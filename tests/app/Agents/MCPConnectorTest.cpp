#include "Kivro/Agents/MCPConnector.h"

#include "Kivro/Base/SettingKeys.h"
#include "Kivro/Base/Settings.h"
#include "TestEnv.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <set>

using namespace kivro;
using Status = MCPLink::Status;

namespace {

// AI apps as plain state: which are installed and what entry each holds.
struct World {
    std::mutex mutex;
    std::vector<std::string> installed;
    std::map<std::string, std::string> entries;
    std::set<std::string> failing;
    std::vector<std::string> connects;
    bool shimExists = false;
    int shimInstalls = 0;
    std::size_t requests = 0;

    MCPConnector::Links links() {
        MCPConnector::Links l;
        l.installedClients = [this] {
            std::lock_guard lock(mutex);
            std::vector<MCPClient> out;
            for (const std::string& id : installed)
                out.push_back(*MCPClient::find(id));
            return out;
        };
        l.currentCommand = [this](const MCPClient& c) -> std::optional<std::string> {
            std::lock_guard lock(mutex);
            auto it = entries.find(c.id);
            return it == entries.end() ? std::nullopt : std::optional(it->second);
        };
        l.connect = [this](const MCPClient& c) {
            std::lock_guard lock(mutex);
            connects.push_back(c.id);
            if (failing.contains(c.id))
                return Status::failed("no way");
            entries[c.id] = "/shim";
            return Status::connected();
        };
        l.disconnect = [this](const MCPClient& c) {
            std::lock_guard lock(mutex);
            entries.erase(c.id);
            return Status::notConnected();
        };
        l.shimExists = [this] { return shimExists; };
        l.installShim = [this] { ++shimInstalls; };
        l.requestCount = [this] { return requests; };
        l.lastRequest = [] { return std::optional<TimePoint>(); };
        return l;
    }
};

struct Fixture {
    Settings settings{test::makeTempDir("settings") / "settings.json"};
    World world;
    std::optional<MCPConnector> connector;
    void make() { connector.emplace(settings, world.links()); }
    std::vector<std::string> attempted() {
        std::vector<std::string> ids;
        for (const auto& item : settings.value(Keys::mcpAttemptedClients).value_or(nlohmann::json::array()))
            ids.push_back(item.get<std::string>());
        return ids;
    }
};

QSet<QString> ids(std::initializer_list<const char*> list) {
    QSet<QString> out;
    for (const char* id : list)
        out.insert(QString::fromUtf8(id));
    return out;
}

} // namespace

TEST(MCPConnectorTest, RefreshShowsAnyEntryOfOursAsConnected) {
    Fixture f;
    f.make();
    EXPECT_FALSE(f.connector->loaded());
    f.connector->refresh();
    f.connector->waitForIdle();
    EXPECT_TRUE(f.connector->loaded());
    EXPECT_TRUE(f.connector->rows().empty());

    f.world.installed = {"cursor", "codex"};
    f.world.entries["cursor"] = "/old/place/kivro-mcp";
    f.world.requests = 3;
    f.connector->refresh();
    f.connector->waitForIdle();
    ASSERT_EQ(f.connector->rows().size(), 2u);
    EXPECT_EQ(f.connector->rows()[0].client.id, "cursor");
    EXPECT_EQ(f.connector->rows()[0].status, Status::connected());
    EXPECT_EQ(f.connector->rows()[1].status, Status::notConnected());
    EXPECT_EQ(f.connector->requestCount(), 3u);
}

TEST(MCPConnectorTest, SwitchMarksOnlyRestartNeedingAppsWhoseEntryChanged) {
    Fixture f;
    f.make();
    f.connector->setAutoConnect(true);
    EXPECT_TRUE(f.connector->busy());
    f.connector->waitForIdle();
    EXPECT_FALSE(f.connector->busy());
    EXPECT_TRUE(f.attempted().empty());
    EXPECT_TRUE(f.settings.value(Keys::mcpAutoConnect));

    // Cursor is new (marked), Windsurf already had an entry (no mark), Codex needs no restart.
    f.world.installed = {"codex", "cursor", "windsurf"};
    f.world.entries["windsurf"] = "/old";
    f.connector->setAutoConnect(true);
    f.connector->waitForIdle();
    EXPECT_EQ(f.connector->restartNeeded(), ids({"cursor"}));
    EXPECT_EQ(f.attempted(), (std::vector<std::string>{"codex", "cursor", "windsurf"}));

    f.connector->setAutoConnect(false);
    f.connector->waitForIdle();
    EXPECT_TRUE(f.world.entries.empty());
    EXPECT_TRUE(f.attempted().empty());
    EXPECT_EQ(f.connector->restartNeeded(), ids({"cursor", "windsurf"}));
    for (const auto& row : f.connector->rows())
        EXPECT_EQ(row.status, Status::notConnected());
}

TEST(MCPConnectorTest, LaunchTriesOnlyNewAppsOnceAndRecordsFailures) {
    Fixture f;
    f.settings.set(Keys::mcpAutoConnect, true);
    f.settings.set(Keys::mcpAttemptedClients, nlohmann::json::array({"codex", 7, nullptr}));
    f.world.installed = {"codex", "cursor", "zed"};
    f.world.failing = {"zed"};
    f.make();
    f.connector->launch();
    f.connector->waitForIdle();
    EXPECT_EQ(f.world.connects, (std::vector<std::string>{"cursor", "zed"}));
    EXPECT_EQ(f.attempted(), (std::vector<std::string>{"codex", "cursor", "zed"}));
    EXPECT_EQ(f.world.shimInstalls, 0) << "a launch creates no launcher";

    f.world.shimExists = true;
    f.connector->launch();
    f.connector->waitForIdle();
    EXPECT_EQ(f.world.connects.size(), 2u);
    EXPECT_EQ(f.world.shimInstalls, 1);
}

TEST(MCPConnectorTest, LaunchWithTheSwitchOffOnlyRefreshesTheLauncher) {
    Fixture f;
    f.world.installed = {"cursor"};
    f.world.shimExists = true;
    f.make();
    f.connector->launch();
    f.connector->waitForIdle();
    EXPECT_EQ(f.world.shimInstalls, 1);
    EXPECT_TRUE(f.world.connects.empty());
}

TEST(MCPConnectorTest, LaunchAndSwitchOffAskedTogetherEndWithNoEntry) {
    Fixture f;
    f.settings.set(Keys::mcpAutoConnect, true);
    f.world.installed = {"cursor", "codex"};
    f.make();
    f.connector->launch();
    f.connector->setAutoConnect(false);
    f.connector->waitForIdle();
    EXPECT_EQ(f.world.connects.size(), 2u);
    EXPECT_TRUE(f.world.entries.empty());
    EXPECT_TRUE(f.attempted().empty());
}
