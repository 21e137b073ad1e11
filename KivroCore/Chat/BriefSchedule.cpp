#include "KivroCore/Chat/BriefSchedule.h"

namespace kivro {

namespace {
constexpr double kMissedAfterSeconds = 14400; // a brief missed by four hours waits for the next day
}

bool BriefSchedule::isDue(int minuteOfDay, std::optional<TimePoint> lastRun, TimePoint now,
                          const Calendar& calendar) {
    if (minuteOfDay < 0 || minuteOfDay >= 24 * 60)
        return false;
    auto scheduled = calendar.dateBySettingTime(now, minuteOfDay / 60, minuteOfDay % 60, 0);
    if (!scheduled)
        return false;
    if (now < *scheduled)
        return false;
    if (now >= *scheduled + std::chrono::duration<double>(kMissedAfterSeconds))
        return false;
    return !lastRun || *lastRun < *scheduled;
}

} // namespace kivro
