#pragma once

#include "KivroCore/Memory/Capture/CaptureEngine.h"
#include "KivroCore/Memory/Store/MemoryStore.h"
#include "KivroCore/Support/Dates.h"
#include "KivroCore/Support/SaveFailure.h"

#include "Kivro/Base/HUDModel.h"
#include "Kivro/Platform/Clock.h"

#include <QObject>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kivro {

class HUDModel;
class NotchStatus;
class Settings;

// The app's owner of screen memory: whether capture runs (the Memory switch, accessibility, a
// pause), the one read-write store, the capture engine and what triggers it, the capture settings,
// retention, size statistics and forgetting. GUI thread only; `store()` may be used from any thread.
class MemoryModel final : public QObject {
    Q_OBJECT
public:
    using SeenApps = std::map<std::string, std::string>;
    using Now = std::function<TimePoint()>;

    // `hud` is the notch that confirms a forgetting; `status` shows it that capture runs.
    MemoryModel(Settings& settings, HUDModel& hud, NotchStatus& status, QObject* parent = nullptr);
    ~MemoryModel() override;

    // "memory.sqlite" in the product's data folder.
    static std::filesystem::path storeURL();

    bool isCapturing() const { return m_isCapturing; }
    // Memory is on, and the desktop's accessibility, through which it reads the screen, is off.
    bool waitsForAccessibility() const;
    // Why capture is held back though Memory is on: the store cannot be written (a full or
    // read-only disk). What is stored is still read meanwhile, and capture tries again now and then.
    const std::optional<SaveFailure>& captureBlocked() const { return m_captureBlocked; }
    static constexpr double kRetryBlockedSeconds = 300;
    // What the notch says, once, when a damaged store was set aside (kept, not deleted) and a new
    // one started.
    static HUDModel::HUD damageNotice();
    static constexpr double kDamageNoticeSeconds = 6;
    const std::optional<TimePoint>& pausedUntil() const { return m_pausedUntil; }
    const std::optional<TimePoint>& lastStored() const { return m_lastStored; }
    const std::optional<MemoryStore::Stats>& stats() const { return m_stats; }
    const SeenApps& seenApps() const { return m_seenApps; }
    // Absent until first opened, then kept until the app quits; read-only while capture is blocked.
    std::shared_ptr<MemoryStore> store() const { return m_store; }
    CaptureEngine* engine() const { return m_engine.get(); }

    // Starts or stops capture as "memoryEnabled", the permission and a pause allow. Called at launch;
    // the model follows its keys (on, age limit, apps, sites, names) by itself.
    void apply();
    // Nothing: until the start of tomorrow.
    void pause(std::optional<double> seconds);
    // Ends a pause now, as its timer does.
    void resume();
    // Nothing: everything.
    void forget(std::optional<double> lastSeconds);
    void refreshStats();
    void applyRetention();
    void setApp(const std::string& appId, bool allowed);
    bool isAllowed(const std::string& appId) const;
    void learnMyName(const std::string& name);
    // Stops capture for good; the app's last shutdown step.
    void shutdown();
    // Has the open store's file checked for damage again, in the background (kivro-mcp met some).
    void checkStore();

    // Full name, its first word, "You", then the typed names; each of at least 2 characters.
    std::vector<std::string> myNames() const;
    static std::vector<std::string> myNames(const std::string& typed, const std::string& fullName);
    // The first comma field of the account's description.
    static std::string fullUserName();
    // Without direction marks, trimmed of spaces and tabs.
    static std::string cleanName(const std::string& name);

    // Test seams: the wall clock, and what the engine asks of the desktop.
    void setNow(Now now) { m_now = std::move(now); }
    void setEngineEnvironment(std::function<CaptureEngine::Environment()> make) {
        m_makeEnvironment = std::move(make);
    }

signals:
    void isCapturingChanged();
    void captureBlockedChanged();
    // Capture could not write the store; captureBlocked() says why.
    void saveFailed(const kivro::SaveFailure& failure);
    void pausedUntilChanged();
    void lastStoredChanged();
    void statsChanged();
    void seenAppsChanged();
    // A capture stored `chunks` chunks (where to-dos check whether their evidence resolved).
    void stored(int chunks);
    // store() opened or was replaced: what reads it reads it again.
    void storeChanged();

private:
    TimePoint now() const { return m_now ? m_now() : dates::now(); }
    // Hands the engine what to leave out and whose messages are the user's.
    void pushSettings();
    void start();
    void stop();
    void scheduleResume(TimePoint at);
    void frontmostChanged();
    void captureFrontmost(double delay);
    void observe(std::int64_t pid);
    void removeObserver();
    // A store that takes captures; false (with a read-only one kept for reading, and the reason
    // in captureBlocked()) when the file cannot be written.
    bool openStore();
    // Hears of the store's trouble on the GUI thread and has its file checked in the background.
    void watch(const std::shared_ptr<MemoryStore>& store);
    // A damaged store is closed, set aside and a new one started, saying so once; a store whose
    // file another took the place of is closed and the file at the path opened afresh.
    void troubled(const std::shared_ptr<MemoryStore>& store, MemoryStore::Trouble trouble,
                  const std::string& reason);
    void blockCapture(const SaveFailure& failure);
    void setCaptureBlocked(std::optional<SaveFailure> failure);
    CaptureEngine::Environment environment() const;
    std::vector<std::string> typedNames() const;
    void setCapturing(bool on);
    void setStats(std::optional<MemoryStore::Stats> stats);

    Settings& m_settings;
    HUDModel& m_hud;
    NotchStatus& m_status;
    Now m_now;
    std::function<CaptureEngine::Environment()> m_makeEnvironment;
    bool m_isCapturing = false;
    std::optional<TimePoint> m_pausedUntil;
    std::optional<TimePoint> m_lastStored;
    std::optional<MemoryStore::Stats> m_stats;
    SeenApps m_seenApps;
    std::shared_ptr<MemoryStore> m_store;
    std::unique_ptr<CaptureEngine> m_engine;
    std::vector<QMetaObject::Connection> m_triggers;
    std::int64_t m_observedPID = 0;
    std::unique_ptr<ClockTimer> m_backstop;
    std::unique_ptr<ClockTimer> m_resumeTimer;
    std::unique_ptr<ClockTimer> m_dailyRetention;
    std::optional<SaveFailure> m_captureBlocked;
    std::unique_ptr<ClockTimer> m_retryBlocked;
};

} // namespace kivro
