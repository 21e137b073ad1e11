#pragma once

#include "KivroCore/Mascot/MascotSignal.h"
#include "KivroCore/Memory/Knowledge/MemoryTodo.h"
#include "KivroCore/Memory/Knowledge/TodoExtraction.h"
#include "KivroCore/Memory/Store/MemoryStore.h"
#include "KivroCore/Support/Calendar.h"
#include "KivroCore/Support/Dates.h"

#include <nlohmann/json.hpp>

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kivro {

class AIClient;
class HUDModel;
class Settings;

// The app's to-do engine: the lists the views show, refreshed from the memory store; every five
// minutes it wakes snoozed to-dos, ages forgotten ones and, when its gates allow, starts an
// extraction run through the AI service; after every capture it ticks off to-dos whose done
// signal shows up in the new text. GUI thread only.
class TodoCenter final : public QObject {
    Q_OBJECT
public:
    using KnownNames = TodoExtraction::KnownNames;

    static constexpr int kTickSeconds = 300;
    static constexpr int kOpenLimit = 300;
    static constexpr int kMaybeLimit = 20;
    static constexpr int kAutoDoneLimit = 5;
    static constexpr int kResolveChunks = 200;
    // The state key of the extraction's cursor (with its id under "extractWatermarkID").
    static constexpr std::string_view kWatermarkKey = "extractWatermark";

    // What the engine reads of the rest of the app.
    struct Environment {
        // The read-write memory store; absent while Memory is off.
        std::function<std::shared_ptr<MemoryStore>()> store;
        std::function<bool()> isCapturing;
        std::function<TimePoint()> now;
        // The user's calendar: the day of the run count and the offset of the times sent.
        std::function<Calendar()> calendar;
        // The notch that tells of new and ticked-off to-dos, and of a failed action in a view
        // without a notice line; absent, nothing is told there.
        HUDModel* hud = nullptr;
    };

    TodoCenter(Settings& settings, AIClient& ai, Environment environment, QObject* parent = nullptr);

    // Suggested and confirmed to-dos in display order.
    const std::vector<MemoryTodo>& open() const { return m_open; }
    const std::vector<MemoryTodo>& maybe() const { return m_maybe; }
    const std::vector<MemoryTodo>& autoDone() const { return m_autoDone; }
    bool extracting() const { return m_extracting; }
    const ChunkCursor& resolveWatermark() const { return m_resolveWatermark; }
    bool isStarted() const { return m_timer.isActive(); }

    // The store as the engine sees it: absent while Memory is off.
    std::shared_ptr<MemoryStore> store() const;
    // The to-do with that id among the 5000 most recently seen, whatever its status.
    std::optional<MemoryTodo> todo(std::int64_t id) const;

    // The engine's clock, the user's calendar and the notch, which the views' actions use too.
    TimePoint now() const;
    Calendar calendar() const;
    HUDModel* hud() const { return m_environment.hud; }

    // Reloads and starts the five-minute timer, without a first tick.
    void start();
    void reload();
    // Dismisses the unconfirmed open and maybe to-dos of the app and never suggests from it again.
    // Returns why a dismissal was not saved, when one was not.
    std::optional<std::string> neverSuggest(const std::string& appName);
    // One extraction run; returns at once while the request is under way. A run that cannot start
    // or whose request fails says why through extractFailed.
    void extract();
    // Ticks off the open to-dos whose done signal shows in text captured since the last look.
    void checkResolution();
    // The timer's work (public for tests).
    void tick();

    // Slots the knowledge upkeep fills: the names it knows ({"people": [...], "projects": [...]}),
    // sent with every extraction, and a pass to start after a successful one. Empty until filled.
    void setKnownNames(std::function<KnownNames()> knownNames) { m_knownNames = std::move(knownNames); }
    void setKnowledgePass(std::function<void()> process) { m_knowledgePass = std::move(process); }

signals:
    // The pet celebrates a to-do the user's screen showed done.
    void petSignal(const kivro::MascotSignal& signal);
    void openChanged();
    void maybeChanged();
    void autoDoneChanged();
    void extractingChanged();
    // The AI service's (or the store's) reason a run found nothing; the run is logged as well.
    void extractFailed(const QString& reason);

private:
    struct Run;
    void finishRun(const std::shared_ptr<Run>& run, const std::optional<nlohmann::json>& reply,
                   const QString& failure);
    void ingest(const nlohmann::json& reply, const TodoExtraction::RefTable& refs, MemoryStore& store);
    std::int64_t extractionsToday() const;
    void countExtraction();
    std::string dayKey() const;
    void setExtracting(bool on);
    void setList(std::vector<MemoryTodo>& list, std::vector<MemoryTodo> value, void (TodoCenter::*changed)());

    Settings& m_settings;
    AIClient& m_ai;
    Environment m_environment;
    std::vector<MemoryTodo> m_open;
    std::vector<MemoryTodo> m_maybe;
    std::vector<MemoryTodo> m_autoDone;
    bool m_extracting = false;
    QTimer m_timer;
    ChunkCursor m_resolveWatermark;
    std::function<KnownNames()> m_knownNames;
    std::function<void()> m_knowledgePass;
};

} // namespace kivro
