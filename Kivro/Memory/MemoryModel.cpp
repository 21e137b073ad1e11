#include "Kivro/Memory/MemoryModel.h"

#include "Kivro/Platform/ProductPaths.h"
#include "KivroCore/Memory/Capture/CaptureRules.h"
#include "KivroCore/Memory/Knowledge/EntityRules.h"
#include "KivroCore/Support/Calendar.h"
#include "KivroCore/Support/Files.h"
#include "KivroCore/Text/Unicode.h"

#include "Kivro/Base/HUDModel.h"
#include "Kivro/Base/NotchStatus.h"
#include "Kivro/Base/SettingKeys.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Kit/Palette.h"
#include "Kivro/Platform/Accessibility.h"
#include "Kivro/Platform/FrontApp.h"
#include "Kivro/Platform/InputIdle.h"
#include "Kivro/Platform/Trust.h"

#include <QLoggingCategory>
#include <QPointer>
#include <QScopeGuard>

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <limits>

namespace kivro {

Q_LOGGING_CATEGORY(lcMemory, "com.nelu.kivro.memory")

namespace {

constexpr double kBackstopSeconds = 30;
constexpr double kBackstopDelay = 0.2;
constexpr double kTriggerDelay = 1.5;
constexpr double kDay = 86'400;

std::set<std::string> stringSet(const std::optional<nlohmann::json>& list) {
    std::set<std::string> out;
    if (list)
        for (const auto& item : *list)
            if (item.is_string())
                out.insert(item.get<std::string>());
    return out;
}

std::string trimmedSpacesAndTabs(std::string_view s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return std::string(s.substr(first, s.find_last_not_of(" \t") - first + 1));
}

// The names typed in Settings: comma-separated, trimmed, empty pieces dropped.
std::vector<std::string> splitNames(const std::string& typed) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= typed.size()) {
        const std::size_t comma = std::min(typed.find(',', start), typed.size());
        if (std::string name = trimmedSpacesAndTabs(std::string_view(typed).substr(start, comma - start));
            !name.empty())
            out.push_back(std::move(name));
        start = comma + 1;
    }
    return out;
}

} // namespace

MemoryModel::MemoryModel(Settings& settings, HUDModel& hud, NotchStatus& status, QObject* parent)
    : QObject(parent), m_settings(settings), m_hud(hud), m_status(status) {
    m_pausedUntil = m_settings.value(Keys::memoryPausedUntil);
    if (auto seen = m_settings.value(Keys::memorySeenApps)) {
        for (const auto& [id, name] : seen->items())
            if (name.is_string())
                m_seenApps[id] = name.get<std::string>();
    }
    // Settings writes these keys; each change is applied here.
    settings.watch(Keys::memoryEnabled, this, [this](bool on) {
        if (on && !Platform::trust().accessibilityOn())
            Platform::trust().requestAccessibility();
        apply();
    });
    // The desktop's answer comes later than the launch and the switch.
    connect(&Platform::trust(), &Trust::accessibilityChanged, this, [this] { apply(); });
    settings.watch(Keys::memoryRetentionDays, this, [this] {
        applyRetention();
        refreshStats();
    });
    for (const ListKey* key : {&Keys::memoryExcludedApps, &Keys::memoryIncludedApps,
                               &Keys::memoryExcludedDomains, &Keys::memoryExcludedChats})
        settings.watch(*key, this, [this] { pushSettings(); });
    settings.watch(Keys::memoryQuietLargeGroups, this, [this] { pushSettings(); });
    settings.watch(Keys::memoryMyNames, this, [this] { pushSettings(); });
}

MemoryModel::~MemoryModel() {
    shutdown();
}

std::filesystem::path MemoryModel::storeURL() {
    return Platform::productPaths().productFolder() / "memory.sqlite";
}

void MemoryModel::setCapturing(bool on) {
    if (m_isCapturing == on)
        return;
    m_isCapturing = on;
    m_status.setCapturing(on);
    emit isCapturingChanged();
}

void MemoryModel::setStats(std::optional<MemoryStore::Stats> stats) {
    if (m_stats == stats)
        return;
    m_stats = stats;
    emit statsChanged();
}

bool MemoryModel::waitsForAccessibility() const {
    return m_settings.value(Keys::memoryEnabled) && !Platform::trust().accessibilityOn();
}

void MemoryModel::apply() {
    const bool paused = m_pausedUntil && *m_pausedUntil > now();
    const bool on = m_settings.value(Keys::memoryEnabled) && Platform::trust().accessibilityOn() && !paused;
    if (on) {
        start();
    } else {
        stop();
        m_retryBlocked.reset();
        setCaptureBlocked(std::nullopt);
    }
    if (paused)
        scheduleResume(*m_pausedUntil);
}

bool MemoryModel::openStore() {
    if (m_store && !m_store->readOnly())
        return true;
    const auto told = qScopeGuard([this, before = m_store] {
        if (m_store != before)
            emit storeChanged();
    });
    SaveFailure failure;
    try {
        try {
            m_store = std::make_shared<MemoryStore>(storeURL(), false);
        } catch (const StoreError& error) {
            // A torn write or a bad sector leaves a file no store can use again: it is kept
            // aside, bytes and all, and memory starts over rather than stay off for good.
            if (!MemoryStore::isDamage(error) || !MemoryStore::setAsideDamaged(storeURL(), error.message()))
                throw;
            m_store.reset();
            m_store = std::make_shared<MemoryStore>(storeURL(), false);
            m_hud.show(damageNotice(), kDamageNoticeSeconds);
        }
        watch(m_store);
        setCaptureBlocked(std::nullopt);
        return true;
    } catch (const StoreError& error) {
        failure = error.saveFailure();
    } catch (const files::FileError& error) {
        failure = SaveFailure::fromErrno(error.errorNumber(), error.what());
    } catch (const std::exception& error) {
        failure = {SaveFailure::Kind::other, error.what()};
    }
    // SQLite's words name the file it could not open, not always why: the cause goes first.
    qCCritical(lcMemory).noquote() << "memory store failed to open:"
                                   << QString::fromStdString(failure.kind == SaveFailure::Kind::other
                                                                 ? failure.detail
                                                                 : failure.reason() + " (" + failure.detail +
                                                                       ")");
    // What is stored stays searchable while nothing new can be written.
    std::error_code ec;
    if (!m_store && std::filesystem::exists(storeURL(), ec)) {
        try {
            m_store = std::make_shared<MemoryStore>(storeURL(), true);
        } catch (const std::exception& error) {
            qCWarning(lcMemory).noquote() << "memory store cannot be read either:" << error.what();
        }
    }
    blockCapture(failure);
    return false;
}

void MemoryModel::watch(const std::shared_ptr<MemoryStore>& store) {
    QPointer<MemoryModel> self(this);
    std::weak_ptr<MemoryStore> weak = store;
    store->setOnTrouble([self, weak](MemoryStore::Trouble trouble, const std::string& reason) {
        QMetaObject::invokeMethod(
            self.data(),
            [self, weak, trouble, reason] {
                if (self)
                    self->troubled(weak.lock(), trouble, reason);
            },
            Qt::QueuedConnection);
    });
    // Opening reads only the first page; the rest is read here, off the start and the GUI thread.
    store->checkInBackground();
}

void MemoryModel::troubled(const std::shared_ptr<MemoryStore>& store, MemoryStore::Trouble trouble,
                           const std::string& reason) {
    if (!store || store != m_store)
        return; // told by a store already let go
    const bool capturing = m_engine != nullptr;
    stop();
    store->close();
    m_store.reset();
    const bool damaged = trouble == MemoryStore::Trouble::damaged;
    if (damaged) {
        qCCritical(lcMemory).noquote() << "memory store is damaged:" << QString::fromStdString(reason);
        // Kept aside, bytes and all, and memory starts over rather than fail every capture for good.
        if (!MemoryStore::setAsideDamaged(storeURL(), reason)) {
            emit storeChanged();
            blockCapture({SaveFailure::Kind::other, reason});
            return;
        }
    } else {
        qCInfo(lcMemory) << "another memory database took the open one's place; opening it";
    }
    if (openStore() && damaged)
        m_hud.show(damageNotice(), kDamageNoticeSeconds);
    if (!m_store)
        emit storeChanged();
    if (capturing)
        apply();
    refreshStats();
}

void MemoryModel::checkStore() {
    if (m_store && !m_store->readOnly())
        m_store->checkInBackground();
}

HUDModel::HUD MemoryModel::damageNotice() {
    return {QStringLiteral("exclamationmark.triangle.fill"), std::nullopt,
            QStringLiteral("Memory damaged: reset"), QColor(255, 149, 0)};
}

void MemoryModel::setCaptureBlocked(std::optional<SaveFailure> failure) {
    if (m_captureBlocked == failure)
        return;
    m_captureBlocked = std::move(failure);
    emit captureBlockedChanged();
}

void MemoryModel::blockCapture(const SaveFailure& failure) {
    stop();
    setCaptureBlocked(failure);
    emit saveFailed(failure);
    // Space may be freed or the disk mounted writable again: capture tries again now and then.
    m_retryBlocked = Platform::clock().schedule(kRetryBlockedSeconds, false, [this] { apply(); });
}

CaptureEngine::Environment MemoryModel::environment() const {
    if (m_makeEnvironment)
        return m_makeEnvironment();
    CaptureEngine::Environment env;
    env.readWindow = [](std::int32_t pid, const AccessibilityWalkRules::Options& options) {
        return Platform::accessibility().focusedWindow(pid, options);
    };
    env.screenLocked = [] { return Platform::screenLock().isLocked(); };
    env.secondsSinceLastInput = [] { return Platform::inputIdle().secondsSinceLastInput(); };
    // The X11 desktop has no secure keyboard entry; password prompts are denied apps instead.
    env.secureInput = [] { return false; };
    return env;
}

void MemoryModel::start() {
    if (m_engine)
        return;
    m_retryBlocked.reset();
    if (!openStore())
        return;
    m_engine = std::make_unique<CaptureEngine>(m_store, environment());
    QPointer<MemoryModel> self(this);
    m_engine->setOnStoreFailed([self](const StoreError& error) {
        const SaveFailure failure = error.saveFailure();
        // Only a disk that takes nothing more holds capture back; other failures stay one capture's.
        if (failure.kind == SaveFailure::Kind::other)
            return;
        QMetaObject::invokeMethod(
            self.data(),
            [self, failure] {
                if (self && self->m_engine)
                    self->blockCapture(failure);
            },
            Qt::QueuedConnection);
    });
    m_engine->setOnStored([self](int chunks, const std::string&) {
        QMetaObject::invokeMethod(
            self.data(),
            [self, chunks] {
                if (!self)
                    return;
                self->m_lastStored = self->now();
                emit self->lastStoredChanged();
                if (self->m_stats) {
                    self->m_stats->chunks += chunks;
                    emit self->statsChanged();
                }
                emit self->stored(chunks);
            },
            Qt::QueuedConnection);
    });
    m_engine->setOnLearnedName([self](const std::string& name) {
        QMetaObject::invokeMethod(
            self.data(),
            [self, name] {
                if (self)
                    self->learnMyName(name);
            },
            Qt::QueuedConnection);
    });
    pushSettings();

    m_triggers.push_back(
        connect(&Platform::frontApp(), &FrontApp::activated, this, [this] { frontmostChanged(); }));
    m_triggers.push_back(connect(&Platform::accessibility(), &Accessibility::windowEvent, this,
                                 [this](qint64 pid, Accessibility::WindowEvent) {
                                     if (pid == m_observedPID)
                                         captureFrontmost(kTriggerDelay);
                                 }));
    // The tick also looks for the window in front again, in case its app's events were missed.
    m_backstop = Platform::clock().schedule(kBackstopSeconds, true, [this] {
        Platform::accessibility().lookForActiveWindow();
        captureFrontmost(kBackstopDelay);
    });
    // The age limit also holds while the app runs for days, not only from one start to the next.
    m_dailyRetention = Platform::clock().schedule(kDay, true, [this] { applyRetention(); });
    setCapturing(true);
    frontmostChanged();
    applyRetention();
    refreshStats();
}

void MemoryModel::stop() {
    for (const auto& connection : m_triggers)
        disconnect(connection);
    m_triggers.clear();
    removeObserver();
    m_backstop.reset();
    m_dailyRetention.reset();
    m_engine.reset();
    setCapturing(false);
}

void MemoryModel::shutdown() {
    m_resumeTimer.reset();
    m_retryBlocked.reset();
    stop();
}

void MemoryModel::scheduleResume(TimePoint at) {
    const double seconds = std::max(0.0, (at - now()).count());
    m_resumeTimer = Platform::clock().schedule(seconds, false, [this] { resume(); });
}

void MemoryModel::resume() {
    m_pausedUntil.reset();
    emit pausedUntilChanged();
    m_settings.remove(Keys::memoryPausedUntil);
    m_resumeTimer.reset();
    apply();
}

void MemoryModel::pause(std::optional<double> seconds) {
    const TimePoint current = now();
    TimePoint until = seconds ? current + std::chrono::duration<double>(*seconds)
                              : Calendar::current().startOfDay(current + std::chrono::duration<double>(kDay));
    m_pausedUntil = until;
    emit pausedUntilChanged();
    m_settings.set(Keys::memoryPausedUntil, until);
    stop();
    scheduleResume(until);
}

void MemoryModel::frontmostChanged() {
    auto app = Platform::frontApp().current();
    if (!app || app->appId.empty())
        return;
    if (app->pid != m_observedPID)
        observe(app->pid);
    if (!m_seenApps.contains(app->appId) && !CaptureRules::isDeniedApp(app->appId)) {
        m_seenApps[app->appId] = cleanName(app->name.empty() ? app->appId : app->name);
        nlohmann::json dictionary = nlohmann::json::object();
        for (const auto& [id, name] : m_seenApps)
            dictionary[id] = name;
        m_settings.set(Keys::memorySeenApps, dictionary);
        emit seenAppsChanged();
    }
    captureFrontmost(kTriggerDelay);
}

void MemoryModel::captureFrontmost(double delay) {
    if (!m_engine)
        return;
    auto app = Platform::frontApp().current();
    if (!app || app->appId.empty() || app->pid <= 0 || app->pid > std::numeric_limits<std::int32_t>::max())
        return;
    m_engine->schedule({static_cast<std::int32_t>(app->pid), app->appId,
                        cleanName(app->name.empty() ? app->appId : app->name)},
                       delay);
}

void MemoryModel::observe(std::int64_t pid) {
    removeObserver();
    if (pid <= 0)
        return;
    Platform::accessibility().watchWindowEvents(pid);
    m_observedPID = pid;
}

void MemoryModel::removeObserver() {
    if (m_observedPID != 0)
        Platform::accessibility().watchWindowEvents(0);
    m_observedPID = 0;
}

void MemoryModel::applyRetention() {
    const std::int64_t days = m_settings.value(Keys::memoryRetentionDays);
    if (days <= 0 || !m_store)
        return;
    try {
        m_store->forget(dates::fromUnixSeconds(-1e12),
                        now() - std::chrono::duration<double>(static_cast<double>(days) * kDay));
    } catch (const std::exception& error) {
        qCWarning(lcMemory).noquote() << "retention failed:" << error.what();
    }
}

void MemoryModel::refreshStats() {
    std::shared_ptr<MemoryStore> store = m_store;
    if (!store) {
        std::error_code ec;
        if (!std::filesystem::exists(storeURL(), ec)) {
            setStats(std::nullopt);
            return;
        }
        try {
            store = std::make_shared<MemoryStore>(storeURL(), false);
        } catch (const std::exception&) {
            setStats(std::nullopt);
            return;
        }
    }
    try {
        setStats(store->stats());
    } catch (const std::exception&) {
        setStats(std::nullopt);
    }
}

void MemoryModel::forget(std::optional<double> lastSeconds) {
    if (!openStore())
        return;
    try {
        if (lastSeconds)
            m_store->forget(now() - std::chrono::duration<double>(*lastSeconds),
                            dates::fromUnixSeconds(1e12));
        else
            m_store->forgetAll();
    } catch (const std::exception& error) {
        qCWarning(lcMemory).noquote() << "forgetting failed:" << error.what();
    }
    refreshStats();
    m_hud.show({"eraser.fill", std::nullopt, QStringLiteral("Forgotten"), Palette::accent()}, 2);
}

void MemoryModel::pushSettings() {
    CaptureSettings settings;
    settings.excludedApps = stringSet(m_settings.value(Keys::memoryExcludedApps));
    settings.excludedDomains = stringSet(m_settings.value(Keys::memoryExcludedDomains));
    settings.excludedChats = stringSet(m_settings.value(Keys::memoryExcludedChats));
    settings.skippedKinds = {CaptureAppKind::code, CaptureAppKind::terminal};
    settings.includedApps = stringSet(m_settings.value(Keys::memoryIncludedApps));
    for (const auto& name : myNames())
        settings.me.insert(name);
    settings.quietLargeGroups = m_settings.value(Keys::memoryQuietLargeGroups);
    if (m_engine)
        m_engine->update(std::move(settings));
}

void MemoryModel::setApp(const std::string& appId, bool allowed) {
    auto excluded = stringSet(m_settings.value(Keys::memoryExcludedApps));
    auto included = stringSet(m_settings.value(Keys::memoryIncludedApps));
    if (allowed) {
        excluded.erase(appId);
        included.insert(appId);
    } else {
        excluded.insert(appId);
        included.erase(appId);
    }
    m_settings.set(Keys::memoryExcludedApps, nlohmann::json(excluded));
    m_settings.set(Keys::memoryIncludedApps, nlohmann::json(included));
}

bool MemoryModel::isAllowed(const std::string& appId) const {
    if (stringSet(m_settings.value(Keys::memoryExcludedApps)).contains(appId))
        return false;
    if (stringSet(m_settings.value(Keys::memoryIncludedApps)).contains(appId))
        return true;
    const CaptureAppKind kind = CaptureRules::kind(appId);
    return kind != CaptureAppKind::code && kind != CaptureAppKind::terminal;
}

std::vector<std::string> MemoryModel::typedNames() const {
    return splitNames(m_settings.value(Keys::memoryMyNames).toStdString());
}

std::vector<std::string> MemoryModel::myNames(const std::string& typed, const std::string& fullName) {
    std::vector<std::string> candidates{fullName, fullName.substr(0, fullName.find(' ')), "You"};
    for (auto& name : splitNames(typed))
        candidates.push_back(std::move(name));
    std::vector<std::string> out;
    for (auto& name : candidates)
        if (text::characterCount(name) >= 2)
            out.push_back(std::move(name));
    return out;
}

std::vector<std::string> MemoryModel::myNames() const {
    return myNames(m_settings.value(Keys::memoryMyNames).toStdString(), fullUserName());
}

std::string MemoryModel::fullUserName() {
    const passwd* entry = getpwuid(getuid());
    if (!entry || !entry->pw_gecos)
        return {};
    std::string gecos = entry->pw_gecos;
    return trimmedSpacesAndTabs(gecos.substr(0, gecos.find(',')));
}

void MemoryModel::learnMyName(const std::string& name) {
    auto names = typedNames();
    const std::string normalized = EntityRules::normalize(name);
    for (const auto& typed : names)
        if (EntityRules::normalize(typed) == normalized)
            return;
    names.push_back(name);
    std::string joined;
    for (const auto& typed : names)
        joined += (joined.empty() ? "" : ", ") + typed;
    m_settings.set(Keys::memoryMyNames, QString::fromStdString(joined));
    qCInfo(lcMemory) << "learned the user's chat name";
}

std::string MemoryModel::cleanName(const std::string& name) {
    const icu::UnicodeString in = text::toUnicode(name);
    icu::UnicodeString out;
    for (int32_t i = 0; i < in.length();) {
        const UChar32 c = in.char32At(i);
        i += U16_LENGTH(c);
        const bool direction =
            c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
        if (!direction)
            out.append(c);
    }
    return trimmedSpacesAndTabs(text::toUtf8(out));
}

} // namespace kivro
