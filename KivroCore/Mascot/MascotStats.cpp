#include "KivroCore/Mascot/MascotStats.h"
#include "KivroCore/Support/JsonDepth.h"

#include "KivroCore/Mascot/Counters.h"
#include "KivroCore/Mascot/JsonNumbers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kivro {

namespace {

std::int64_t experience(const MascotStats& stats) {
    return std::max<std::int64_t>(stats.xp, 0);
}

// 10·(L−1)², the xp at which level L starts; wide enough for the largest levels.
__int128 threshold(std::int64_t level) {
    __int128 below = level - 1;
    return 10 * below * below;
}

struct Counter {
    const char* key;
    std::int64_t MascotStats::*field;
};

constexpr Counter kCounters[] = {
    {"filesKivroed", &MascotStats::filesKivroed},
    {"burps", &MascotStats::burps},
    {"pets", &MascotStats::pets},
    {"xp", &MascotStats::xp},
    {"songs", &MascotStats::songs},
    {"agentTasks", &MascotStats::agentTasks},
    {"streak", &MascotStats::streak},
    {"longestStreak", &MascotStats::longestStreak},
};

std::string quoted(std::string_view key) {
    return "\"" + std::string(key) + "\"";
}

const nlohmann::json* member(const nlohmann::json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || it->is_null())
        return nullptr;
    return &*it;
}

} // namespace

std::int64_t MascotStats::level() const {
    return static_cast<std::int64_t>(std::sqrt(static_cast<double>(experience(*this)) / 10.0)) + 1;
}

int MascotStats::stage() const {
    std::int64_t l = level();
    if (l <= 4)
        return 0;
    if (l <= 11)
        return 1;
    return 2;
}

double MascotStats::levelProgress() const {
    std::int64_t l = level();
    __int128 start = threshold(l);
    __int128 span = threshold(l + 1) - start;
    double progress = static_cast<double>(experience(*this) - start) / static_cast<double>(span);
    // Near the top of the range the double-precision level can disagree with exact arithmetic
    // by one; the share must still stay inside its range.
    return std::clamp(progress, 0.0, std::nextafter(1.0, 0.0));
}

std::string MascotStats::dayString(TimePoint date, const Calendar& calendar) {
    auto day = calendar.components(date);
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", day.year, day.month, day.day);
    return buffer;
}

bool MascotStats::recordActiveDay(TimePoint date, const Calendar& calendar) {
    std::string today = dayString(date, calendar);
    if (lastActiveDay && *lastActiveDay == today)
        return false;
    auto yesterday = calendar.addingDays(calendar.startOfDay(date), -1);
    bool continues = lastActiveDay && yesterday && *lastActiveDay == dayString(*yesterday, calendar);
    std::int64_t next = continues ? counters::add(std::max<std::int64_t>(streak, 0), 1) : 1;
    streak = next;
    longestStreak = std::max(longestStreak, next);
    lastActiveDay = today;
    return true;
}

std::expected<MascotStats, std::string> MascotStats::fromJson(const nlohmann::json& json) {
    if (!json.is_object())
        return std::unexpected("The stats are not a JSON object.");
    MascotStats stats;
    for (const Counter& counter : kCounters) {
        const nlohmann::json* value = member(json, counter.key);
        if (!value)
            continue;
        if (!value->is_number())
            return std::unexpected(quoted(counter.key) + " must be a number.");
        auto number = jsonnumbers::exactInt64(*value);
        if (!number)
            return std::unexpected(quoted(counter.key) + " must be a whole number in range.");
        stats.*counter.field = std::max<std::int64_t>(*number, 0);
    }
    if (const nlohmann::json* value = member(json, "lastActiveDay")) {
        if (!value->is_string())
            return std::unexpected("\"lastActiveDay\" must be a text.");
        stats.lastActiveDay = value->get<std::string>();
    }
    if (const nlohmann::json* value = member(json, "collected")) {
        if (!value->is_array())
            return std::unexpected("\"collected\" must be a list of texts.");
        for (const auto& id : *value) {
            if (!id.is_string())
                return std::unexpected("\"collected\" must be a list of texts.");
            stats.collected.push_back(id.get<std::string>());
        }
    }
    if (const nlohmann::json* value = member(json, "hatched")) {
        auto seconds = jsonnumbers::finiteDouble(*value);
        if (!seconds)
            return std::unexpected("\"hatched\" must be a finite number of seconds.");
        stats.hatched = dates::fromReferenceSeconds(*seconds);
    }
    return stats;
}

std::expected<MascotStats, std::string> MascotStats::decode(std::string_view bytes) {
    if (jsonNestsDeeperThan(bytes))
        return std::unexpected("The stats are not valid JSON.");
    nlohmann::json json = nlohmann::json::parse(bytes, nullptr, false);
    if (json.is_discarded())
        return std::unexpected("The stats are not valid JSON.");
    return fromJson(json);
}

nlohmann::json MascotStats::toJson() const {
    nlohmann::json json = nlohmann::json::object();
    for (const Counter& counter : kCounters)
        json[counter.key] = this->*counter.field;
    json["collected"] = collected;
    if (lastActiveDay)
        json["lastActiveDay"] = *lastActiveDay;
    if (hatched)
        json["hatched"] = dates::referenceSeconds(*hatched);
    return json;
}

std::string MascotStats::encoded() const {
    // Texts set in memory may hold stray bytes; they must not stop the record from being saved.
    return toJson().dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

} // namespace kivro
