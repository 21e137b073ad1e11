#pragma once

#include "KivroCore/Memory/Knowledge/EntityGraph.h"
#include "KivroCore/Memory/Store/MemoryStore.h"

#include "Kivro/Platform/Clock.h"

#include <QObject>
#include <QThreadPool>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kivro {

// Keeps the entity graph growing and tidy. Every 300 s (and when to-do extraction asks) a pass
// on a low-priority worker turns the senders and chat partners of newly captured messages into
// people, drains the entity inbox that extraction fills, and reloads the open merge suggestions.
// Carries out and undoes the merges the user accepts. GUI thread only, apart from the pass.
class KnowledgeCenter final : public QObject {
    Q_OBJECT
public:
    static constexpr double kPassSeconds = 300;
    static constexpr int kHarvestLimit = 1000;
    static constexpr int kInboxLimit = 50;
    static constexpr int kSuggestionLimit = 20;
    // The harvest's place among captured chunks: the time under this key, the id under "kbWatermarkID".
    static constexpr std::string_view kWatermarkKey = "kbWatermark";

    using KnownNames = std::map<std::string, std::vector<std::string>>;

    struct Environment {
        // The read-write memory store; absent while Memory is off.
        std::function<std::shared_ptr<MemoryStore>()> store;
        // The user's own names, which never become people.
        std::function<std::vector<std::string>()> myNames;
        std::function<TimePoint()> now;
    };

    explicit KnowledgeCenter(Environment environment, QObject* parent = nullptr);
    ~KnowledgeCenter() override;

    // Checks every 300 s and runs one pass at once.
    void start();
    // Starts one pass unless one runs or Memory is off; returns at once.
    void process();
    // {"people": up to 200 names, "projects": up to 100}, sent with to-do extraction as known.
    KnownNames knownNames() const;
    // Merges the pair, keeping the entity with the longer name (the first on a tie).
    // Both return why the store refused, when it did; then the last merge stays the one to undo.
    std::optional<std::string> merge(const MergeSuggestion& suggestion);
    std::optional<std::string> undoLastMerge();
    // Reloads the suggestions and tells entity views to read the store again.
    void refresh();

    const std::vector<MergeSuggestion>& suggestions() const { return m_suggestions; }
    int version() const { return m_version; }
    std::optional<std::int64_t> lastMerge() const { return m_lastMerge; }
    bool running() const { return m_running; }

    // The two steps of a pass, run on the worker against the store the pass holds; each writes
    // in one transaction.
    static void harvestSenders(MemoryStore& store, const std::set<std::string, std::less<>>& me);
    static void drainInbox(MemoryStore& store, TimePoint now);

signals:
    void suggestionsChanged();
    void versionChanged();
    void lastMergeChanged();
    void passFinished();

private:
    std::shared_ptr<MemoryStore> store() const;
    void finishPass(std::vector<MergeSuggestion> suggestions);
    void setSuggestions(std::vector<MergeSuggestion> suggestions);
    void setLastMerge(std::optional<std::int64_t> id);
    void bumpVersion();

    Environment m_environment;
    std::vector<MergeSuggestion> m_suggestions;
    int m_version = 0;
    std::optional<std::int64_t> m_lastMerge;
    bool m_running = false;
    QThreadPool m_pool;
    std::unique_ptr<ClockTimer> m_timer;
};

} // namespace kivro
