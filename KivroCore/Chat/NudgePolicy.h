#pragma once

#include "KivroCore/Support/Calendar.h"

#include <nlohmann/json.hpp>

#include <set>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kivro {

class NudgePolicyDecodeError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The daily budget of unrequested nudges: a few a day, only in active hours, never twice for the same
// thing, never while the pet is quiet or a focus session runs. The day turns at midnight of the
// calendar passed in.
struct NudgePolicy {
    int maxPerDay = 3;
    // Hours of the day in which nudges may be shown, the upper one excluded.
    int activeHoursLower = 8;
    int activeHoursUpper = 21;
    // The day `count` and `sent` belong to, "2026-3-9".
    std::string day;
    int count = 0;
    std::set<std::string> sent;

    bool operator==(const NudgePolicy&) const = default;

    bool canNudge(std::string_view id, TimePoint now, bool quiet, bool focusing,
                  const Calendar& calendar) const;
    // Counts a nudge that was shown; ask canNudge first.
    void record(std::string_view id, TimePoint now, const Calendar& calendar);

    nlohmann::json toJson() const;
    // Every member is required; throws NudgePolicyDecodeError.
    static NudgePolicy fromJson(const nlohmann::json& json);

private:
    static std::string dayKey(TimePoint t, const Calendar& calendar);
};

} // namespace kivro
