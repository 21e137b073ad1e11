#include "FeedServer.h"
#include "SigningKeyPair.h"

#include "Kivro/Base/SettingKeys.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Settings/RemoteFlags.h"
#include "Kivro/Settings/SettingsHooks.h"
#include "Kivro/Settings/Updater.h"
#include "KivroCore/Support/Version.h"

#include "TestEnv.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <gtest/gtest.h>
#include <sodium.h>

using namespace kivro;

namespace {

const std::string kFeedPath = "/kivro/version.json";
const std::string kSigPath = "/kivro/version.json.sig";
const std::string kFlagsPath = "/kivro/flags.json";
const std::string kNewer = R"({"version":"1.5","build":"60","url":"https://nelu.com/kivro"})";

class UpdaterTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings.set(Keys::updateFeedURL, QString::fromStdString(server.base() + kFeedPath));
        settings.set(Keys::flagsBaseURL, QString::fromStdString(server.base()));
        updater.setRunningVersion("1.4", "57");
        updater.setPresenter({[this](const updates::Release& r) { available.push_back(r.version); },
                              [this] { ++upToDate; }, [this] { ++failed; }});
        hooks.startMedia = [this] { ++mediaStarts; };
        hooks.stopMedia = [this] { ++mediaStops; };
    }

    void serve(const std::string& body, const std::string& signature, int status = 200) {
        server.set(kFeedPath, {status, body});
        server.set(kSigPath, {200, signature});
    }
    // Runs a check and waits for its end.
    void check(bool userAsked) {
        userAsked ? updater.checkForUpdates() : updater.checkInBackground();
        ASSERT_FALSE(updater.canCheckForUpdates());
        ASSERT_TRUE(QTest::qWaitFor([this] { return updater.canCheckForUpdates(); }, 10000));
    }
    void refreshFlags() {
        bool done = false;
        RemoteFlags::refresh(settings, updater, hooks, [&done] { done = true; });
        ASSERT_TRUE(QTest::qWaitFor([&done] { return done; }, 15000));
    }

    test::FeedServer server;
    Settings settings{test::testHome() / "settings.json"};
    test::SigningKeyPair maker;
    Updater updater{settings, maker.publicKey};
    SettingsHooks hooks;
    std::vector<std::string> available;
    int upToDate = 0;
    int failed = 0;
    int mediaStarts = 0;
    int mediaStops = 0;
};

} // namespace

TEST_F(UpdaterTest, VersionTextIsTheBuildsVersion) {
    // This build carries no build number of its own.
    EXPECT_EQ(Updater::versionString(), QString::fromUtf8(kVersion));
    EXPECT_TRUE(Updater::runningBuild().isEmpty());
}

TEST_F(UpdaterTest, ANewerSignedFeedOffersItsPageInAWindow) {
    updater.setPresenter({});
    Updater app(settings, maker.publicKey);
    app.setRunningVersion("1.4", "57");
    serve(kNewer, maker.sign(kNewer));
    EXPECT_FALSE(app.lastUpdateCheckDate());
    app.checkInBackground();
    QMessageBox* window = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == "updateAvailable" && w->isVisible())
                    window = qobject_cast<QMessageBox*>(w);
            return window != nullptr;
        },
        10000));
    EXPECT_EQ(window->text(), "Kivro 1.5 is available.");
    QStringList buttons;
    for (QAbstractButton* b : window->buttons())
        buttons << b->text();
    buttons.sort();
    EXPECT_EQ(buttons, (QStringList{"Get It", "Later"}));
    EXPECT_TRUE(app.lastUpdateCheckDate());
    EXPECT_EQ(server.userAgent(), "Kivro/" + Updater::versionString().toStdString());
    window->close();
}

TEST_F(UpdaterTest, OnlyAVerifiedWellFormedFeedCounts) {
    struct Case {
        const char* name;
        int status;
        std::string body;
        bool signedByMaker;
    };
    const std::vector<Case> cases = {
        {"bad signature", 200, kNewer, false},
        {"304", 304, kNewer, true},
        {"404", 404, kNewer, true},
        {"500", 500, kNewer, true},
        {"array", 200, R"(["1.5"])", true},
        {"wrong types", 200, R"({"version":1.5,"build":60,"url":"https://nelu.com/kivro"})", true},
        {"1.4.x", 200, R"({"version":"1.4.x","build":"60","url":"https://nelu.com/kivro"})", true},
        {"10 MB", 200, std::string(10 * 1024 * 1024, ' ') + kNewer, true},
    };
    const test::SigningKeyPair stranger;
    for (const Case& c : cases) {
        serve(c.body, c.signedByMaker ? maker.sign(c.body) : stranger.sign(c.body), c.status);
        check(false);
        EXPECT_TRUE(available.empty()) << c.name;
        EXPECT_FALSE(updater.lastUpdateCheckDate()) << c.name;
        // Asked for, the same answer says the check failed.
        check(true);
        EXPECT_TRUE(available.empty()) << c.name;
    }
    EXPECT_EQ(failed, static_cast<int>(cases.size()));
    EXPECT_EQ(upToDate, 0);
}

TEST_F(UpdaterTest, AskedForItSaysWhenUpToDateAndNeverRunsTwoChecks) {
    const std::string same = R"({"version":"1.4","build":"57","url":"https://nelu.com/kivro"})";
    serve(same, maker.sign(same));
    check(false);
    EXPECT_EQ(upToDate, 0);
    check(true);
    EXPECT_EQ(upToDate, 1);
    EXPECT_TRUE(available.empty());
    EXPECT_TRUE(updater.lastUpdateCheckDate());

    const int before = server.hits(kFeedPath);
    updater.checkInBackground();
    updater.checkForUpdates();
    updater.checkInBackground();
    ASSERT_TRUE(QTest::qWaitFor([this] { return updater.canCheckForUpdates(); }, 10000));
    EXPECT_EQ(server.hits(kFeedPath), before + 1);
}

TEST_F(UpdaterTest, ChecksOffMeansNoRequestAndTheFlagIsKept) {
    serve(kNewer, maker.sign(kNewer));
    server.set(kFlagsPath, {200, R"({"mediaRemote": false})"});
    updater.setAutomaticallyChecksForUpdates(false);
    updater.start();
    refreshFlags();
    QTest::qWait(300);
    EXPECT_EQ(server.totalHits(), 0);
    EXPECT_TRUE(RemoteFlags::mediaRemote(settings));
    EXPECT_EQ(mediaStops, 0);
}

TEST_F(UpdaterTest, TheFlagStopsAndStartsTheMediaController) {
    server.set(kFlagsPath, {200, R"({"mediaRemote": false})"});
    refreshFlags();
    EXPECT_FALSE(RemoteFlags::mediaRemote(settings));
    EXPECT_EQ(mediaStops, 1);
    EXPECT_EQ(mediaStarts, 0);
    EXPECT_EQ(server.userAgent(), "Kivro/" + Updater::versionString().toStdString());

    server.set(kFlagsPath, {200, R"({"mediaRemote": true})"});
    refreshFlags();
    EXPECT_TRUE(RemoteFlags::mediaRemote(settings));
    EXPECT_EQ(mediaStarts, 1);
    EXPECT_EQ(server.hits(kFlagsPath), 2);
}

TEST_F(UpdaterTest, ABadFlagsReplyChangesNothing) {
    settings.set(Keys::flagMediaRemote, false);
    const std::pair<int, std::string> replies[] = {
        {304, R"({"mediaRemote": true})"},
        {404, R"({"mediaRemote": true})"},
        {500, R"({"mediaRemote": true})"},
        {200, R"([{"mediaRemote": true}])"},
        {200, R"({"mediaRemote": "true"})"},
        {200, R"({})"},
        {200, std::string(10 * 1024 * 1024, ' ') + R"({"mediaRemote": true})"},
    };
    for (const auto& [status, body] : replies) {
        server.set(kFlagsPath, {status, body});
        refreshFlags();
        EXPECT_FALSE(RemoteFlags::mediaRemote(settings)) << status << " " << body.substr(0, 40);
    }
    EXPECT_EQ(mediaStarts + mediaStops, 0);
    EXPECT_EQ(server.hits(kFlagsPath), static_cast<int>(std::size(replies)));
}

TEST_F(UpdaterTest, OnlyHttpsOrLoopbackMayStandInForTheHost) {
    settings.set(Keys::updateFeedURL, "http://example.com/kivro/version.json");
    EXPECT_EQ(updater.feedURL().toString(), "https://nelu.com/kivro/version.json");
    settings.set(Keys::flagsBaseURL, "http://localhost:1");
    EXPECT_EQ(RemoteFlags::url(settings).toString(), "https://nelu.com/kivro/flags.json");
    settings.set(Keys::flagsBaseURL, "https://mirror.example/x");
    EXPECT_EQ(RemoteFlags::url(settings).toString(), "https://mirror.example/kivro/flags.json");
}
