#include "Kivro/Memory/DigestCenter.h"

#include "Kivro/Base/AIClient.h"
#include "Kivro/Base/SettingKeys.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Memory/MemoryModel.h"

#include "KivroCore/Memory/DayParts.h"

#include <QLoggingCategory>

#include <chrono>
#include <cmath>
#include <exception>

namespace kivro {

namespace {

Q_LOGGING_CATEGORY(lcDigests, "com.nelu.kivro.digests")

using Json = nlohmann::json;
using Seconds = std::chrono::duration<double>;

// The settings store's date form: {"$date": seconds since 2001}.
std::optional<TimePoint> readDate(const Json& value) {
    if (!value.is_object() || value.size() != 1)
        return std::nullopt;
    auto found = value.find("$date");
    if (found == value.end() || !found->is_number() || !std::isfinite(found->get<double>()))
        return std::nullopt;
    return dates::fromReferenceSeconds(found->get<double>());
}

} // namespace

DigestCenter::DigestCenter(Services services, QObject* parent)
    : QObject(parent), m_services(std::move(services)) {}

DigestCenter::~DigestCenter() = default;

void DigestCenter::start() {
    reload();
    m_timer = Platform::clock().schedule(DigestRules::kTickSeconds, true, [this] { tick(); });
}

void DigestCenter::reload() {
    std::shared_ptr<MemoryStore> store = m_services.store();
    if (!store) {
        setDigests({});
        return;
    }
    std::string since = DayParts::dayKey(m_services.now() - Seconds(2'592'000), m_services.calendar());
    try {
        setDigests(store->knowledge().digests(since));
    } catch (const std::exception& e) {
        qCWarning(lcDigests) << "digests unreadable:" << e.what();
        setDigests({});
    }
}

void DigestCenter::tick() {
    if (!m_services.isCapturing())
        return;
    if (!m_services.client().installID())
        return;
    if (m_building)
        return;
    std::shared_ptr<MemoryStore> store = m_services.store();
    if (!store)
        return;
    TimePoint now = m_services.now();
    auto hasDigest = [&](const std::string& day) {
        try {
            return store->knowledge().hasDigest(day);
        } catch (const std::exception&) {
            return false;
        }
    };
    if (auto day = DigestRules::dayToBuild(now, m_services.calendar(), hasDigest, dates(Keys::digestTried),
                                           lastBuilt()))
        build(*day);
}

void DigestCenter::build(const std::string& day) {
    if (m_building)
        return;
    // Held for the whole build: Memory switched off meanwhile never leaves it a closed store.
    std::shared_ptr<MemoryStore> store = m_services.store();
    if (!store)
        return;
    Calendar calendar = m_services.calendar();
    auto range = DayParts::range(day, calendar);
    if (!range)
        return;
    setBuilding(true);
    markTried(day);

    TimePoint end = std::min(m_services.now(), range->second);
    std::vector<SegmentSummary> segments;
    try {
        segments = store->recall().segments(range->first, end, DigestRules::kExcerptCharacters,
                                            DigestRules::kSegmentLimit);
    } catch (const std::exception& e) {
        qCWarning(lcDigests) << "segments unreadable:" << e.what();
    }
    auto request = DigestRules::request(day, segments, calendar, m_services.locale());
    if (!request) {
        setBuilding(false);
        return;
    }
    int parts = request->parts;
    m_services.client().json(QStringLiteral("/v1/digest"), request->body, this,
                             [this, store, day, parts](AIClient::Result<Json> answer) {
                                 if (!answer) {
                                     qCWarning(lcDigests).noquote()
                                         << "digest failed:" << answer.error().description();
                                     finish();
                                     emit buildFailed(answer.error().description());
                                     return;
                                 }
                                 std::vector<DayDigest> digests =
                                     DigestRules::readReply(*answer, day, m_services.now());
                                 // A reply that gives nothing to store is no digest: the day stays unbuilt
                                 // and is tried again after the usual wait.
                                 if (digests.empty()) {
                                     qCWarning(lcDigests) << "digest failed: the reply held no usable part";
                                     finish();
                                     emit buildFailed(QStringLiteral("The answer held no summary."));
                                     return;
                                 }
                                 for (const DayDigest& digest : digests) {
                                     try {
                                         store->knowledge().upsertDigest(digest);
                                     } catch (const std::exception& e) {
                                         qCWarning(lcDigests) << "digest part not stored:" << e.what();
                                     }
                                 }
                                 DigestRules::Dates built = lastBuilt();
                                 built[day] = m_services.now();
                                 writeDates(Keys::digestBuilt, std::move(built));
                                 qCInfo(lcDigests) << "digest built for" << parts << "parts";
                                 finish();
                             });
}

void DigestCenter::finish() {
    reload();
    setBuilding(false);
}

std::optional<std::string> DigestCenter::text(std::string_view day) const {
    return DigestRules::text(m_digests, day);
}

std::vector<SegmentSummary> DigestCenter::sources(std::string_view day, std::string_view part) const {
    std::shared_ptr<MemoryStore> store = m_services.store();
    if (!store)
        return {};
    Calendar calendar = m_services.calendar();
    auto range = DayParts::range(day, calendar);
    if (!range)
        return {};
    try {
        return DigestRules::inPart(store->recall().segments(range->first, range->second,
                                                            DigestRules::kSourceExcerptCharacters,
                                                            DigestRules::kSegmentLimit),
                                   part, calendar);
    } catch (const std::exception&) {
        return {};
    }
}

DigestRules::Dates DigestCenter::lastBuilt() const {
    return dates(Keys::digestBuilt);
}

DigestRules::Dates DigestCenter::dates(const DictionaryKey& key) const {
    auto dictionary = m_services.settings->value(key);
    return dictionary ? DigestRules::readDates(*dictionary, readDate) : DigestRules::Dates{};
}

void DigestCenter::writeDates(const DictionaryKey& key, DigestRules::Dates values) {
    DigestRules::prune(values, m_services.now());
    Json dictionary = Json::object();
    for (const auto& [day, date] : values)
        dictionary[day] = Json{{"$date", dates::referenceSeconds(date)}};
    m_services.settings->set(key, dictionary);
}

void DigestCenter::markTried(const std::string& day) {
    DigestRules::Dates tried = dates(Keys::digestTried);
    tried[day] = m_services.now();
    writeDates(Keys::digestTried, std::move(tried));
}

void DigestCenter::setDigests(std::vector<DayDigest> digests) {
    if (digests == m_digests)
        return;
    m_digests = std::move(digests);
    emit digestsChanged();
}

void DigestCenter::setBuilding(bool building) {
    if (building == m_building)
        return;
    m_building = building;
    emit buildingChanged();
}

} // namespace kivro
