#include "KivroCore/Chat/NudgePolicy.h"

#include "KivroCore/Mascot/JsonNumbers.h"

#include <climits>

namespace kivro {

namespace {

using Json = nlohmann::json;

const Json& member(const Json& json, const char* key) {
    auto it = json.find(key);
    if (it == json.end())
        throw NudgePolicyDecodeError(std::string("No value associated with key \"") + key + "\".");
    return *it;
}

int intMember(const Json& value, const char* key) {
    auto number = jsonnumbers::exactInt64(value);
    if (!number || *number < INT_MIN || *number > INT_MAX)
        throw NudgePolicyDecodeError(std::string("Expected to decode Int for \"") + key + "\".");
    return static_cast<int>(*number);
}

} // namespace

std::string NudgePolicy::dayKey(TimePoint t, const Calendar& calendar) {
    Calendar::Components c = calendar.components(t);
    return std::to_string(c.year) + "-" + std::to_string(c.month) + "-" + std::to_string(c.day);
}

bool NudgePolicy::canNudge(std::string_view id, TimePoint now, bool quiet, bool focusing,
                           const Calendar& calendar) const {
    if (quiet || focusing)
        return false;
    int hour = calendar.components(now).hour;
    if (hour < activeHoursLower || hour >= activeHoursUpper)
        return false;
    if (dayKey(now, calendar) != day)
        return true;
    if (count >= maxPerDay)
        return false;
    return !sent.contains(std::string(id));
}

void NudgePolicy::record(std::string_view id, TimePoint now, const Calendar& calendar) {
    std::string today = dayKey(now, calendar);
    if (today != day) {
        day = today;
        count = 0;
        sent.clear();
    }
    ++count;
    sent.insert(std::string(id));
}

Json NudgePolicy::toJson() const {
    return {{"maxPerDay", maxPerDay},
            {"activeHours", Json::array({activeHoursLower, activeHoursUpper})},
            {"day", day},
            {"count", count},
            {"sent", Json(sent)}};
}

NudgePolicy NudgePolicy::fromJson(const Json& json) {
    if (!json.is_object())
        throw NudgePolicyDecodeError("Expected to decode an object for the nudge policy.");
    NudgePolicy policy;
    policy.maxPerDay = intMember(member(json, "maxPerDay"), "maxPerDay");
    const Json& hours = member(json, "activeHours");
    if (!hours.is_array() || hours.size() != 2)
        throw NudgePolicyDecodeError("Expected two bounds for \"activeHours\".");
    policy.activeHoursLower = intMember(hours[0], "activeHours");
    policy.activeHoursUpper = intMember(hours[1], "activeHours");
    if (policy.activeHoursLower > policy.activeHoursUpper)
        throw NudgePolicyDecodeError("Range requires lowerBound <= upperBound");
    const Json& day = member(json, "day");
    if (!day.is_string())
        throw NudgePolicyDecodeError("Expected to decode String for \"day\".");
    policy.day = day.get<std::string>();
    policy.count = intMember(member(json, "count"), "count");
    const Json& sent = member(json, "sent");
    if (!sent.is_array())
        throw NudgePolicyDecodeError("Expected to decode Array for \"sent\".");
    for (const Json& id : sent) {
        if (!id.is_string())
            throw NudgePolicyDecodeError("Expected to decode String in \"sent\".");
        policy.sent.insert(id.get<std::string>());
    }
    return policy;
}

} // namespace kivro
