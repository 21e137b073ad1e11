#pragma once

#include "KivroCore/Support/Calendar.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace kivro {

// The logical day: it runs from 05:00 to 05:00 of the next calendar day and is keyed by the date
// on which it starts; hours 5-11 are the morning, 12-16 the afternoon, the rest the evening.
namespace DayParts {

inline constexpr std::array<std::string_view, 3> order = {"morning", "afternoon", "evening"};

std::string part(TimePoint date, const Calendar& calendar);
std::string dayKey(TimePoint date, const Calendar& calendar);
// The logical day of a key as (start, end); nothing for a key that is not three numbers or names
// no real date.
std::optional<std::pair<TimePoint, TimePoint>> range(std::string_view key, const Calendar& calendar);

} // namespace DayParts
} // namespace kivro
