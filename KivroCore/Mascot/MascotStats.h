#pragma once

#include "KivroCore/Support/Calendar.h"
#include "KivroCore/Support/Dates.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kivro {

// The pet's lasting record. Level, stage and progress derive from `xp` and are never stored.
struct MascotStats {
    std::int64_t filesKivroed = 0;
    std::int64_t burps = 0;
    std::int64_t pets = 0;
    std::int64_t xp = 0;
    std::int64_t songs = 0;
    std::int64_t agentTasks = 0;
    std::int64_t streak = 0;
    std::int64_t longestStreak = 0;
    // As made by dayString().
    std::optional<std::string> lastActiveDay = std::nullopt;
    // Ids of the hats already announced, in the order they were announced.
    std::vector<std::string> collected = {};
    std::optional<TimePoint> hatched = std::nullopt;

    bool operator==(const MascotStats&) const = default;

    // 1 below 10 xp, then level L from 10·(L−1)² xp. A negative xp counts as 0.
    std::int64_t level() const;
    // 0 for levels 1 to 4, 1 for 5 to 11, 2 from 12.
    int stage() const;
    // Share of the way from this level's threshold to the next, 0 up to but not including 1.
    double levelProgress() const;

    // Records activity on the day of `date`; true when that day was not yet recorded. The streak
    // grows only when the last active day was the calendar day before.
    bool recordActiveDay(TimePoint date, const Calendar& calendar);
    // "YYYY-MM-DD" of the date in the calendar.
    static std::string dayString(TimePoint date, const Calendar& calendar);

    // The stored JSON object. Missing or null members take their defaults; a member of the wrong
    // type, a whole number that does not fit, or a non-object fails with a message saying which.
    // A negative counter (only a hand edit makes one) reads as 0.
    static std::expected<MascotStats, std::string> fromJson(const nlohmann::json& json);
    static std::expected<MascotStats, std::string> decode(std::string_view bytes);
    // "hatched" is seconds since 2001; "lastActiveDay" and "hatched" only when present.
    nlohmann::json toJson() const;
    // Compact JSON.
    std::string encoded() const;
};

} // namespace kivro
