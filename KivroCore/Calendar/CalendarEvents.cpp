#include "KivroCore/Calendar/CalendarEvents.h"

#include <algorithm>
#include <cmath>

namespace kivro::calendarevents {

std::vector<CalendarOccurrence> coming(std::vector<CalendarOccurrence> occurrences, TimePoint now) {
    std::erase_if(occurrences, [&](const CalendarOccurrence& o) { return o.allDay || !(o.end > now); });
    std::ranges::stable_sort(occurrences, {}, &CalendarOccurrence::start);
    if (occurrences.size() > kMaxEvents)
        occurrences.resize(kMaxEvents);
    return occurrences;
}

std::optional<std::string> nudgeLabel(double lead) {
    if (!(lead > 0 && lead <= kNudgeLead))
        return std::nullopt;
    return std::to_string(static_cast<int>(std::ceil(lead / 60))) + "m";
}

} // namespace kivro::calendarevents
