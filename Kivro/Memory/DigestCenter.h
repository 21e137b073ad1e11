#pragma once

#include "KivroCore/Memory/Knowledge/DayDigest.h"
#include "KivroCore/Memory/Knowledge/DigestRules.h"
#include "KivroCore/Memory/Recall/SegmentSummary.h"
#include "KivroCore/Memory/Store/MemoryStore.h"

#include "Kivro/Base/SettingKey.h"
#include "Kivro/Platform/Clock.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kivro {

class AIClient;
class Settings;

// The day digests: a short written summary of each part of each logical day, built through the
// AI service ("/v1/digest") from the day's window visits. Each morning it summarises the day
// before; after 21:00 it may summarise the day so far. Keeps the last 30 days for the timeline.
// GUI thread only.
class DigestCenter final : public QObject {
    Q_OBJECT
public:
    struct Services {
        Settings* settings = nullptr;
        std::function<std::shared_ptr<MemoryStore>()> store;
        std::function<bool()> isCapturing;
        std::function<AIClient&()> client;
        std::function<TimePoint()> now;
        std::function<Calendar()> calendar;
        std::function<std::string()> locale; // the AI service's locale tag
    };

    explicit DigestCenter(Services services, QObject* parent = nullptr);
    ~DigestCenter() override;

    // Reloads and then checks every 900 s; no check at start.
    void start();
    void reload();
    // Builds and stores the digest of one day ("2026-12-16"); failures are logged and signalled.
    void build(const std::string& day);
    // The day's digest as "- " lines, morning first; nothing without bullets.
    std::optional<std::string> text(std::string_view day) const;
    // The visits behind one part of one day, in order of start.
    std::vector<SegmentSummary> sources(std::string_view day, std::string_view part) const;

    // Newest day first, parts in day order.
    const std::vector<DayDigest>& digests() const { return m_digests; }
    bool building() const { return m_building; }
    DigestRules::Dates lastBuilt() const;

signals:
    void digestsChanged();
    void buildingChanged();
    // Why a build that asked the AI service wrote no digest; it is logged as well.
    void buildFailed(const QString& reason);

private:
    void tick();
    void markTried(const std::string& day);
    DigestRules::Dates dates(const DictionaryKey& key) const;
    void writeDates(const DictionaryKey& key, DigestRules::Dates dates);
    void setDigests(std::vector<DayDigest> digests);
    void setBuilding(bool building);
    void finish();

    Services m_services;
    std::vector<DayDigest> m_digests;
    bool m_building = false;
    std::unique_ptr<ClockTimer> m_timer;
};

} // namespace kivro
