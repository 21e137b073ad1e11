#pragma once

#include "KivroCore/Support/Calendar.h"

#include <optional>

namespace kivro {

// When a daily brief is due: from its minute of the day for four hours, once per day.
class BriefSchedule final {
public:
    BriefSchedule() = delete;

    // `minuteOfDay` counts from midnight (480 is 08:00); one outside 0...1439 is never due.
    static bool isDue(int minuteOfDay, std::optional<TimePoint> lastRun, TimePoint now,
                      const Calendar& calendar);
};

} // namespace kivro
