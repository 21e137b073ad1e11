#include "Kivro/Memory/MemoryModel.h"
#include "Kivro/Base/HUDModel.h"
#include "Kivro/Base/NotchStatus.h"
#include "Kivro/Base/SettingKeys.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Memory/MemorySettingsSection.h"
#include "Kivro/Memory/SemanticIndex.h"
#include "Kivro/Platform/fake/FakeAccessibility.h"
#include "Kivro/Platform/fake/FakeClock.h"
#include "Kivro/Platform/fake/FakeFrontApp.h"
#include "Kivro/Platform/fake/FakeInputIdle.h"
#include "Kivro/Platform/fake/FakeTrust.h"

#include "KivroCore/Support/Calendar.h"

#include "DamagedStore.h"
#include "LogCapture.h"
#include "ScratchDisk.h"
#include "TestEnv.h"

#include <QLabel>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <sqlite3.h>

using namespace kivro;

namespace {

TimePoint unix(double seconds) {
    return dates::fromUnixSeconds(seconds);
}

class MemoryModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto trustPtr = std::make_unique<FakeTrust>();
        auto frontPtr = std::make_unique<FakeFrontApp>();
        auto a11yPtr = std::make_unique<FakeAccessibility>();
        trust = trustPtr.get();
        front = frontPtr.get();
        a11y = a11yPtr.get();
        Platform::setTrust(std::move(trustPtr));
        Platform::setFrontApp(std::move(frontPtr));
        Platform::setScreenLock(std::make_unique<FakeScreenLock>());
        Platform::setAccessibility(std::move(a11yPtr));
        // The rig's display can have sat without input past the away limit when a long suite
        // reaches this test; the user here is at the keyboard.
        Platform::setInputIdle(std::make_unique<FakeInputIdle>());
        auto timersPtr = std::make_unique<FakeClock>();
        timers = timersPtr.get();
        Platform::setClock(std::move(timersPtr));
        model = std::make_unique<MemoryModel>(settings, hud, notchStatus);
        model->setNow([this] { return clock; });
    }
    void TearDown() override { model.reset(); }

    void showWindow(std::int64_t pid, const std::string& appId, std::vector<std::string> lines) {
        WindowSnapshot snapshot;
        snapshot.title = "Window " + std::to_string(pid);
        for (auto& line : lines)
            snapshot.nodes.push_back(
                AXNode{"AXStaticText", std::nullopt, std::move(line), 1, std::nullopt, std::nullopt});
        a11y->windows[pid] = snapshot;
        front->setApp(RunningApp{1, pid, appId, "\u200EEditor\u200E ", "", false});
    }

    Settings settings{test::testHome() / "settings.json"};
    HUDModel hud;
    NotchStatus notchStatus;
    FakeTrust* trust = nullptr;
    FakeFrontApp* front = nullptr;
    FakeAccessibility* a11y = nullptr;
    FakeClock* timers = nullptr;
    std::unique_ptr<MemoryModel> model;
    TimePoint clock = unix(1'800'000'000);
};

TEST_F(MemoryModelTest, OnOffAndTrust) {
    model->apply();
    EXPECT_FALSE(model->isCapturing()) << "off by default";

    trust->accessibility = false;
    settings.set(Keys::memoryEnabled, true);
    EXPECT_EQ(trust->accessibilityRequests, 1) << "turning it on asks for the permission";
    EXPECT_TRUE(model->isCapturing()) << "the model follows its switch once the permission is given";

    trust->setAccessibility(false);
    EXPECT_FALSE(model->isCapturing()) << "no capture without accessibility, as the desktop tells";
    trust->setAccessibility(true);
    EXPECT_TRUE(model->isCapturing()) << "the desktop's answer may come after the launch";
    CaptureEngine* engine = model->engine();
    model->apply();
    EXPECT_EQ(model->engine(), engine) << "a second start keeps the engine";

    settings.set(Keys::memoryEnabled, false);
    EXPECT_FALSE(model->isCapturing()) << "the model follows its switch";
    EXPECT_EQ(model->engine(), nullptr);
    EXPECT_NE(model->store(), nullptr) << "the store stays open";
}

TEST_F(MemoryModelTest, CapturesTheFrontAppAndCountsWhatItStored) {
    settings.set(Keys::memoryEnabled, true);
    QSignalSpy stored(model.get(), &MemoryModel::stored);
    showWindow(42, "org.gnome.TextEditor", {"The garden needs watering on Sunday"});
    EXPECT_TRUE(QTest::qWaitFor([&] { return stored.count() == 1; }, 30000));
    EXPECT_EQ(a11y->watched, 42);
    EXPECT_EQ(model->seenApps().at("org.gnome.TextEditor"), "Editor");
    ASSERT_TRUE(model->stats());
    EXPECT_EQ(model->stats()->chunks, 1);
    EXPECT_TRUE(model->lastStored());
    EXPECT_EQ(model->store()->recall().search("garden", 5).size(), 1u);

    showWindow(43, "com.bitwarden.desktop", {"Vault item password"});
    EXPECT_FALSE(model->seenApps().contains("com.bitwarden.desktop")) << "denied apps are not listed";
    MemoryModel again(settings, hud, notchStatus);
    EXPECT_EQ(again.seenApps(), model->seenApps()) << "seen apps are kept in the settings";
}

// Missed events of the window in front are caught up on the 30 s backstop, while capturing only.
TEST_F(MemoryModelTest, TheBackstopLooksForTheWindowInFrontAgain) {
    settings.set(Keys::memoryEnabled, true);
    EXPECT_EQ(a11y->lookedForActive, 0);
    timers->advance(30);
    EXPECT_EQ(a11y->lookedForActive, 1);
    timers->advance(30);
    EXPECT_EQ(a11y->lookedForActive, 2);
    settings.set(Keys::memoryEnabled, false);
    timers->advance(30);
    EXPECT_EQ(a11y->lookedForActive, 2);
}

TEST_F(MemoryModelTest, OnADiskThatTakesNothingCaptureStopsSaysWhyAndWhatIsStoredStaysSearchable) {
    test::ScratchDisk disk(MemoryModel::storeURL().parent_path(), 4 << 20);
    KIVRO_NEEDS_SCRATCH_DISK(disk);
    {
        MemoryStore seeded(MemoryModel::storeURL(), false);
        const auto segment = seeded.capture().beginSegment("org.gnome.TextEditor", "Editor", "Notes",
                                                           std::nullopt, std::nullopt, unix(1'799'000'000));
        const StoreCapture::NewChunk chunk{unix(1'799'000'010), "text", std::nullopt, false,
                                           "The garden needs watering on Sunday"};
        seeded.capture().addChunks(segment, std::span<const StoreCapture::NewChunk>(&chunk, 1));
    }
    model.reset(); // one model follows the switch here
    for (const test::Refusal refusal : test::kRefusals) {
        SCOPED_TRACE(test::name(refusal));
        const bool full = refusal == test::Refusal::full;
        const char* status = full ? "Paused because the disk is full. Search still works."
                                  : "Paused because the disk is read-only. Search still works.";
        disk.refuse(refusal);
        test::LogCapture log;
        MemoryModel memory(settings, hud, notchStatus);
        QSignalSpy failed(&memory, &MemoryModel::saveFailed);
        settings.set(Keys::memoryEnabled, true);
        EXPECT_TRUE(log.has({"memory store failed to open: the disk is", full ? "full" : "read-only"}))
            << log.all().join('\n').toStdString();
        EXPECT_FALSE(memory.isCapturing());
        ASSERT_TRUE(memory.captureBlocked());
        EXPECT_EQ(memory.captureBlocked()->kind, test::kind(refusal)) << memory.captureBlocked()->detail;
        EXPECT_EQ(failed.count(), 1);
        ASSERT_NE(memory.store(), nullptr) << "what is stored is still read";
        EXPECT_EQ(memory.store()->recall().search("garden", 5).size(), 1u);
        MemorySettingsSection section(memory, settings, MemorySettingsSection::Clock{});
        EXPECT_EQ(section.findChild<QLabel*>("status")->text(), status);
        EXPECT_FALSE(std::filesystem::exists(MemoryModel::storeURL().string() + ".damaged"))
            << "a disk that takes no writes damages nothing";

        // Capture tries again after a while and goes on once the disk takes writes again.
        disk.allow(refusal);
        timers->advance(MemoryModel::kRetryBlockedSeconds);
        EXPECT_TRUE(memory.isCapturing());
        EXPECT_FALSE(memory.captureBlocked());
        EXPECT_EQ(section.findChild<QLabel*>("status")->text(), "Remembering");
        settings.set(Keys::memoryEnabled, false);
    }
}

// A torn write or a bad sector: the file is kept aside as it was and memory starts over, saying
// so once, instead of staying off with a failure nobody can act on.
TEST_F(MemoryModelTest, ADamagedStoreIsSetAsideWithItsBytesAndANewOneStarts) {
    namespace fs = std::filesystem;
    const fs::path url = MemoryModel::storeURL();
    const auto path = [&](const char* ending) { return fs::path(url.string() + ending); };
    std::string database;
    {
        MemoryStore seeded(url, false);
        const auto segment = seeded.capture().beginSegment("org.gnome.TextEditor", "Editor", "Notes",
                                                           std::nullopt, std::nullopt, unix(1'799'000'000));
        const StoreCapture::NewChunk chunk{unix(1'799'000'010), "text", std::nullopt, false,
                                           "The garden needs watering on Sunday"};
        seeded.capture().addChunks(segment, std::span<const StoreCapture::NewChunk>(&chunk, 1));
    }
    database = test::readFile(url);
    ASSERT_GT(database.size(), 4096u);
    struct Damage {
        const char* name;
        std::string bytes;
    };
    const Damage damages[] = {
        {"zeroed", std::string(database.size(), '\0')},
        {"overwritten", std::string(4096, 'x') + database.substr(4096)},
        {"torn header", database.substr(0, 60)},
    };
    model.reset(); // one model follows the switch here
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        for (const char* ending : {"", "-wal", "-shm"})
            fs::remove(path(ending));
        test::writeFile(url, damage.bytes);
        test::writeFile(path("-wal"), "the damaged file's log");
        test::writeFile(path("-shm"), "its index");
        hud.hideNow();
        MemoryModel memory(settings, hud, notchStatus);
        QSignalSpy failed(&memory, &MemoryModel::saveFailed);
        QSignalSpy told(&hud, &HUDModel::currentChanged);
        settings.set(Keys::memoryEnabled, true);
        EXPECT_TRUE(memory.isCapturing());
        EXPECT_FALSE(memory.captureBlocked());
        EXPECT_EQ(failed.count(), 0) << "nothing failed to save";
        EXPECT_EQ(hud.current(), MemoryModel::damageNotice());
        EXPECT_EQ(test::readFile(path(".damaged")), damage.bytes) << "kept aside byte for byte";
        EXPECT_EQ(test::readFile(path(".damaged-wal")), "the damaged file's log");
        ASSERT_NE(memory.store(), nullptr);
        EXPECT_EQ(memory.store()->stats().chunks, 0) << "a new store, not the old log replayed";
        EXPECT_TRUE(memory.store()->recall().search("garden", 5).empty());
        settings.set(Keys::memoryEnabled, false);
        settings.set(Keys::memoryEnabled, true);
        EXPECT_EQ(told.count(), 1) << "said once";
        settings.set(Keys::memoryEnabled, false);
    }
    const auto kept = [&] {
        std::vector<std::string> out;
        for (const char* ending : {".damaged", ".damaged.1", ".damaged.2"})
            out.push_back(test::readFile(path(ending)));
        return out;
    }();
    EXPECT_EQ(kept, (std::vector<std::string>{damages[2].bytes, damages[1].bytes, damages[0].bytes}))
        << "earlier damaged files stay too";
}

// An AI app's kivro-mcp, running throughout: search_memory answers as it reads the file now.
class McpReader final {
public:
    McpReader() {
        m_process.start(KIVRO_MCP_PROGRAM, {});
        m_process.waitForStarted(10000);
    }
    ~McpReader() {
        m_process.closeWriteChannel();
        m_process.waitForFinished(10000);
    }
    std::string search(const std::string& query) {
        const nlohmann::json call = {
            {"jsonrpc", "2.0"},
            {"id", ++m_id},
            {"method", "tools/call"},
            {"params", {{"name", "search_memory"}, {"arguments", {{"query", query}}}}}};
        m_process.write(QByteArray::fromStdString(call.dump() + "\n"));
        while (!m_process.canReadLine())
            if (!m_process.waitForReadyRead(10000))
                return "(no answer)";
        const auto reply = nlohmann::json::parse(m_process.readLine().toStdString(), nullptr, false);
        return reply.is_object() ? reply["result"]["content"][0].value("text", "") : "(not JSON)";
    }

private:
    QProcess m_process;
    int m_id = 0;
};

// Damage anywhere in the file, met when it opens or while memory runs, with an AI app reading it
// meanwhile: the file is kept aside with its log, a new store starts (said once), and kivro-mcp
// lets go of the damaged file and reads the new one.
TEST_F(MemoryModelTest, DamageInsideTheStoreIsFoundSetAsideAndANewStoreStarts) {
    namespace fs = std::filesystem;
    const fs::path url = MemoryModel::storeURL();
    const fs::path aside = url.string() + ".damaged";
    constexpr std::int64_t page = test::kStorePage;
    struct Damage {
        const char* name;
        bool whileRunning;
        std::function<void()> apply;
    };
    const Damage damages[] = {
        {"last page zeroed before start", false,
         [&] { test::zeroPages(url, static_cast<std::int64_t>(fs::file_size(url)) / page - 1, 1); }},
        {"middle pages zeroed before start", false,
         [&] { test::zeroPages(url, static_cast<std::int64_t>(fs::file_size(url)) / page / 2, 2); }},
        {"truncated while running", true, [&] { fs::resize_file(url, fs::file_size(url) / 2); }},
    };
    model.reset(); // one model follows the switch here
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        for (const char* ending : {"", "-wal", "-shm", ".damaged", ".damaged-wal", ".damaged-shm"})
            fs::remove(url.string() + ending);
        {
            MemoryStore seeded(url, false);
            const auto segment = seeded.capture().beginSegment(
                "org.gnome.TextEditor", "Editor", "Notes", std::nullopt, std::nullopt, unix(1'799'000'000));
            std::vector<StoreCapture::NewChunk> chunks;
            for (int i = 0; i < 1500; ++i)
                chunks.push_back({unix(1'799'000'010 + i), "text", std::nullopt, false,
                                  "The garden needs watering on day " + std::to_string(i) + " " +
                                      std::string(static_cast<std::size_t>(i % 90), 'w')});
            seeded.capture().addChunks(segment, chunks);
        }
        ASSERT_EQ(test::integrity(url), "ok");
        if (!damage.whileRunning)
            damage.apply();
        McpReader mcp;
        const std::string before = mcp.search("garden");
        hud.hideNow();
        MemoryModel memory(settings, hud, notchStatus);
        int told = 0;
        QObject::connect(&hud, &HUDModel::currentChanged, &memory, [&] {
            if (hud.current() == MemoryModel::damageNotice())
                ++told;
        });
        settings.set(Keys::memoryEnabled, true);
        ASSERT_NE(memory.store(), nullptr);
        if (damage.whileRunning) {
            EXPECT_TRUE(before.starts_with("10 matches")) << before;
            damage.apply();
            // The app's next search reads what is no longer there.
            try {
                memory.store()->recall().search("garden", 5);
            } catch (const StoreError&) {
            }
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return fs::exists(aside); }, 30000)) << "set aside";
        EXPECT_TRUE(QTest::qWaitFor([&] { return memory.isCapturing() && memory.store(); }, 30000));
        EXPECT_EQ(told, 1) << "said";
        EXPECT_EQ(memory.store()->stats().chunks, 0) << "a new store";
        EXPECT_EQ(test::integrity(url), "ok");
        EXPECT_NE(test::integrity(aside), "ok") << "the damaged file is kept as it was";
        const std::string after = mcp.search("garden");
        EXPECT_TRUE(after.starts_with("Nothing in Kivro's memory matches \"garden\"")) << after;

        QSignalSpy stored(&memory, &MemoryModel::stored);
        showWindow(42, "org.gnome.TextEditor", {"The harbour invoice is due on Friday"});
        EXPECT_TRUE(QTest::qWaitFor([&] { return stored.count() == 1; }, 30000)) << "capture goes on";
        EXPECT_EQ(memory.store()->recall().search("harbour", 5).size(), 1u);
        EXPECT_EQ(told, 1) << "said once";
        settings.set(Keys::memoryEnabled, false);
    }
}

// Damage in pages the app holds in its cache, which only kivro-mcp meets: told by it, the app
// checks the file itself and sets it aside.
TEST_F(MemoryModelTest, DamageOnlyAnAIAppMeetsIsCheckedAndSetAside) {
    namespace fs = std::filesystem;
    const fs::path url = MemoryModel::storeURL();
    settings.set(Keys::memoryEnabled, true);
    QSignalSpy stored(model.get(), &MemoryModel::stored);
    showWindow(42, "org.gnome.TextEditor", {"The garden needs watering on Sunday"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return stored.count() == 1; }, 30000));
    model->store()->prepare("PRAGMA wal_checkpoint(TRUNCATE)").step();
    test::zeroPages(url, 1, static_cast<std::int64_t>(fs::file_size(url)) / test::kStorePage - 1);
    model->checkStore();
    EXPECT_TRUE(QTest::qWaitFor([&] { return fs::exists(url.string() + ".damaged"); }, 30000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return model->isCapturing() && model->store(); }, 30000));
    EXPECT_EQ(model->store()->stats().chunks, 0) << "a new store";
}

// A restore or a sync tool puts another database in the store's place while memory runs: the app
// opens that one afresh and never writes its own pages into it, then or after it quits.
TEST_F(MemoryModelTest, AStoreReplacedWhileRunningIsOpenedAfreshAndNeverWrittenWithTheOldPages) {
    namespace fs = std::filesystem;
    const fs::path url = MemoryModel::storeURL();
    const fs::path restored = test::testHome() / "restored.sqlite";
    {
        MemoryStore other(restored, false);
        const auto segment = other.capture().beginSegment("org.gnome.TextEditor", "Editor", "Backup",
                                                          std::nullopt, std::nullopt, unix(1'700'000'000));
        const StoreCapture::NewChunk chunk{unix(1'700'000'010), "text", std::nullopt, false,
                                           "The lighthouse keeper's logbook"};
        other.capture().addChunks(segment, std::span<const StoreCapture::NewChunk>(&chunk, 1));
    }
    settings.set(Keys::memoryEnabled, true);
    McpReader mcp;
    QSignalSpy stored(model.get(), &MemoryModel::stored);
    showWindow(42, "org.gnome.TextEditor", {"The garden needs watering on Sunday"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return stored.count() == 1; }, 30000));
    EXPECT_TRUE(mcp.search("garden").starts_with("1 match"));
    const auto old = model->store();

    fs::rename(restored, url);
    QSignalSpy changed(model.get(), &MemoryModel::storeChanged);
    showWindow(43, "org.gnome.TextEditor", {"Written after the restore"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return changed.count() >= 1 && model->isCapturing(); }, 30000));
    EXPECT_NE(model->store(), old) << "opened afresh";
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return !model->store()->recall().search("lighthouse", 5).empty(); }, 30000));
    EXPECT_TRUE(model->store()->recall().search("garden", 5).empty()) << "none of the old file's pages";
    EXPECT_FALSE(fs::exists(url.string() + ".damaged")) << "a restored file is not damage";
    EXPECT_NE(hud.current(), MemoryModel::damageNotice());
    EXPECT_TRUE(mcp.search("lighthouse").starts_with("1 match"));
    EXPECT_TRUE(mcp.search("garden").starts_with("Nothing")) << "kivro-mcp reads the restored file";

    model.reset(); // the app quits
    EXPECT_EQ(test::integrity(url), "ok");
    MemoryStore reopened(url, false);
    EXPECT_EQ(reopened.recall().search("lighthouse", 5).size(), 1u);
    EXPECT_TRUE(reopened.recall().search("garden", 5).empty());
}

TEST_F(MemoryModelTest, ADiskThatFillsWhileCapturingStopsCaptureAndSaysWhy) {
    test::ScratchDisk disk(MemoryModel::storeURL().parent_path(), 4 << 20);
    KIVRO_NEEDS_SCRATCH_DISK(disk);
    settings.set(Keys::memoryEnabled, true);
    QSignalSpy stored(model.get(), &MemoryModel::stored);
    showWindow(42, "org.gnome.TextEditor", {"The garden needs watering on Sunday"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return stored.count() == 1; }, 30000));

    disk.fill();
    QSignalSpy failed(model.get(), &MemoryModel::saveFailed);
    std::vector<std::string> lines;
    for (int i = 0; i < 400; ++i)
        lines.push_back("Line " + std::to_string(i) + " of a long page that no longer fits " +
                        std::string(200, 'x'));
    showWindow(43, "org.gnome.TextEditor", lines);
    ASSERT_TRUE(QTest::qWaitFor([&] { return failed.count() == 1; }, 30000));
    EXPECT_EQ(model->captureBlocked()->kind, SaveFailure::Kind::diskFull);
    EXPECT_FALSE(model->isCapturing());
    EXPECT_EQ(model->store()->recall().search("garden", 5).size(), 1u);
}

TEST_F(MemoryModelTest, PauseUntilTomorrowEndsAtTheNextLocalMidnight) {
    setenv("TZ", "Europe/Berlin", 1);
    const Calendar calendar = Calendar::current();
    settings.set(Keys::memoryEnabled, true);
    for (auto [hour, minute, day] : {std::tuple{23, 30, 17}, std::tuple{0, 30, 17}}) {
        clock = *calendar.date(2026, 12, 16, hour, minute);
        model->apply();
        ASSERT_TRUE(model->isCapturing());
        model->pause(std::nullopt);
        EXPECT_FALSE(model->isCapturing());
        EXPECT_EQ(model->pausedUntil(), calendar.date(2026, 12, day, 0, 0)) << hour;
        EXPECT_EQ(settings.store().dateValue("memoryPausedUntil"), model->pausedUntil());
        model->apply();
        EXPECT_FALSE(model->isCapturing()) << "still paused";
        model->resume();
        EXPECT_TRUE(model->isCapturing());
        EXPECT_FALSE(settings.contains(Keys::memoryPausedUntil));
    }
}

TEST_F(MemoryModelTest, PauseIsReadBackAtStartAndEndsOnItsTimer) {
    settings.set(Keys::memoryEnabled, true);
    model->pause(0.3);
    MemoryModel next(settings, hud, notchStatus);
    next.setNow([this] { return clock; });
    EXPECT_EQ(next.pausedUntil(), model->pausedUntil());
    model.reset();
    next.apply();
    EXPECT_FALSE(next.isCapturing());
    timers->advance(0.2);
    EXPECT_FALSE(next.isCapturing());
    timers->advance(0.2);
    EXPECT_TRUE(next.isCapturing());
    EXPECT_FALSE(next.pausedUntil());

    settings.set(SettingKey<QString>{"memoryPausedUntil"}, "tomorrow");
    EXPECT_FALSE(MemoryModel(settings, hud, notchStatus).pausedUntil())
        << "a value of another type is no pause";
}

TEST_F(MemoryModelTest, RetentionAndForgetting) {
    settings.set(Keys::memoryEnabled, true);
    model->apply();
    auto store = model->store();
    const auto segment =
        store->capture().beginSegment("app", "App", "w", std::nullopt, std::nullopt, unix(0));
    const std::vector<StoreCapture::NewChunk> chunks{
        {clock - std::chrono::duration<double>(8 * 86'400.0), "text", std::nullopt, false, "eight days old"},
        {clock - std::chrono::duration<double>(3600.0), "text", std::nullopt, false, "an hour old"},
        {clock - std::chrono::duration<double>(60.0), "text", std::nullopt, false, "a minute old"},
        {clock + std::chrono::duration<double>(60.0), "text", std::nullopt, false, "stamped ahead"},
    };
    store->capture().addChunks(segment, chunks);
    model->applyRetention();
    EXPECT_EQ(store->stats().chunks, 4) << "0 keeps everything";
    settings.set(Keys::memoryRetentionDays, 7);
    EXPECT_EQ(store->stats().chunks, 3) << "a new age limit applies at once";
    model->forget(900);
    EXPECT_EQ(store->stats().chunks, 1) << "the last 15 minutes, and anything stamped later";
    EXPECT_EQ(model->stats()->chunks, 1);
    model->forget(std::nullopt);
    EXPECT_EQ(store->stats().chunks, 0);
}

TEST_F(MemoryModelTest, RetentionAlsoRunsOnceADayWhileCapturing) {
    settings.set(Keys::memoryEnabled, true);
    settings.set(Keys::memoryRetentionDays, 1);
    model->apply();
    auto store = model->store();
    const auto segment =
        store->capture().beginSegment("app", "App", "w", std::nullopt, std::nullopt, unix(0));
    const std::vector<StoreCapture::NewChunk> chunks{
        {clock - std::chrono::duration<double>(3600.0), "text", std::nullopt, false, "an hour old"}};
    store->capture().addChunks(segment, chunks);
    clock += std::chrono::duration<double>(86'400.0);
    timers->advance(86'399);
    EXPECT_EQ(store->stats().chunks, 1);
    timers->advance(1);
    EXPECT_EQ(store->stats().chunks, 0) << "a day later the text is past the limit";
}

TEST_F(MemoryModelTest, NamesOfTheUser) {
    EXPECT_EQ(MemoryModel::myNames("", "Ada Lovelace"),
              (std::vector<std::string>{"Ada Lovelace", "Ada", "You"}));
    EXPECT_EQ(MemoryModel::myNames(" Q, Addie ,,\tLove ", "X"),
              (std::vector<std::string>{"You", "Addie", "Love"}))
        << "one-letter names are left out";
    EXPECT_EQ(MemoryModel::cleanName("\u200E\u2067 Signal \u2069\u200F\t"), "Signal");

    settings.set(Keys::memoryMyNames, "José");
    model->learnMyName("JOSE");
    EXPECT_EQ(settings.value(Keys::memoryMyNames), "José") << "case and accents make no new name";
    model->learnMyName("Pepe");
    EXPECT_EQ(settings.value(Keys::memoryMyNames), "José, Pepe");
}

TEST_F(MemoryModelTest, AppsAllowedAndExcluded) {
    EXPECT_TRUE(model->isAllowed("org.gnome.TextEditor"));
    EXPECT_FALSE(model->isAllowed("com.apple.Terminal"));
    model->setApp("com.apple.Terminal", true);
    EXPECT_TRUE(model->isAllowed("com.apple.Terminal"));
    model->setApp("org.gnome.TextEditor", false);
    EXPECT_FALSE(model->isAllowed("org.gnome.TextEditor"));
    EXPECT_EQ(settings.value(Keys::memoryIncludedApps), nlohmann::json({"com.apple.Terminal"}));
}

TEST_F(MemoryModelTest, SettingsOfTheWrongTypeTakeTheirDefaults) {
    settings.set(SettingKey<QString>{"memoryEnabled"}, "yes");
    settings.set(SettingKey<QString>{"memoryRetentionDays"}, "7");
    settings.set(SettingKey<QString>{"memorySeenApps"}, "nope");
    settings.set(SettingKey<qint64>{"memoryExcludedApps"}, 3);
    MemoryModel fresh(settings, hud, notchStatus);
    fresh.apply();
    EXPECT_FALSE(fresh.isCapturing());
    EXPECT_TRUE(fresh.seenApps().empty());
    EXPECT_TRUE(fresh.isAllowed("org.gnome.TextEditor"));
}

TEST_F(MemoryModelTest, SemanticPassesRunOnlyWhileCapturing) {
    SemanticIndex index({[this] { return model->isCapturing(); }, [this] { return model->store(); }},
                        SentenceEmbedder::standard());
    settings.set(Keys::memoryEnabled, true);
    model->apply();
    auto store = model->store();
    const auto segment =
        store->capture().beginSegment("app", "App", "w", std::nullopt, std::nullopt, unix(0));
    std::vector<StoreCapture::NewChunk> chunks;
    for (int i = 0; i < 301; ++i)
        chunks.push_back(
            {clock, "text", std::nullopt, false, "Chunk number " + std::to_string(i) + " about invoices"});
    chunks.push_back({clock, "text", std::nullopt, false, "too short"});
    chunks.push_back({clock, "text", std::nullopt, false, std::string(5000, 'z') + " tail words"});
    store->capture().addChunks(segment, chunks);

    settings.set(Keys::memoryEnabled, false);
    index.index();
    EXPECT_FALSE(index.isRunning()) << "no pass while not capturing";
    settings.set(Keys::memoryEnabled, true);

    QSignalSpy passes(&index, &SemanticIndex::passFinished);
    index.index();
    index.index();
    ASSERT_TRUE(passes.wait(10000));
    EXPECT_EQ(passes.count(), 1) << "a trigger during a pass starts nothing";
    EXPECT_EQ(passes.at(0).at(0).toInt(), 300);
    index.index();
    ASSERT_TRUE(passes.wait(10000));
    EXPECT_EQ(passes.at(1).at(0).toInt(), 2);
    EXPECT_EQ(store->state(SemanticIndex::kEmbedderKey), SentenceEmbedder::standard().id());

    auto hits = index.search("invoices chunk", 60);
    ASSERT_FALSE(hits.empty());
    EXPECT_NE(hits[0].snippet.find("invoices"), std::string::npos);
    EXPECT_TRUE(index.search("!!!", 60).empty());
    EXPECT_EQ(index.vector(std::string(1000, 'a') + " tail"), index.vector(std::string(1000, 'a')))
        << "only the first 1000 characters count";
    EXPECT_TRUE(index.search("penguin umbrella volcano", 60).empty());

    // Another embedder's vectors are dropped and made again.
    store->setState(SemanticIndex::kEmbedderKey, "older-embedder");
    EXPECT_EQ(SemanticIndex::runPass(*store, SentenceEmbedder::standard()), 300);
}

TEST_F(MemoryModelTest, SemanticPassesFollowAtSixtySecondsThenEveryTenMinutes) {
    FakeClock* clockTimers = timers;
    settings.set(Keys::memoryEnabled, true);
    model->apply();
    SemanticIndex index({[this] { return model->isCapturing(); }, [this] { return model->store(); }},
                        SentenceEmbedder::standard());
    QSignalSpy passes(&index, &SemanticIndex::passFinished);
    index.start();
    auto passesAfter = [&](double seconds) {
        clockTimers->advance(seconds);
        if (index.isRunning())
            (void)passes.wait(10000);
        return passes.count();
    };
    EXPECT_EQ(passesAfter(59), 0);
    EXPECT_EQ(passesAfter(1), 1);
    EXPECT_EQ(passesAfter(539), 1);
    EXPECT_EQ(passesAfter(1), 2);
    EXPECT_EQ(passesAfter(600), 3);
    settings.set(Keys::memoryEnabled, false);
    EXPECT_EQ(passesAfter(600), 3) << "no pass while capture is off";
}

} // namespace
