#include "KivroCore/Media/FocusTimerState.h"

#include <algorithm>

namespace kivro {

namespace {
double fullLength(FocusTimerState::Phase phase, int focusMinutes, int restMinutes) {
    return 60.0 * (phase == FocusTimerState::Phase::rest ? restMinutes : focusMinutes);
}
} // namespace

double FocusTimerState::start(double now, int focusMinutes, int restMinutes) {
    if (phase == Phase::idle)
        phase = Phase::focus;
    const double length = pausedRemaining.value_or(fullLength(phase, focusMinutes, restMinutes));
    pausedRemaining.reset();
    endDate = now + length;
    return length;
}

bool FocusTimerState::pause(double now) {
    if (!endDate)
        return false;
    pausedRemaining = std::max(*endDate - now, 0.0);
    endDate.reset();
    return true;
}

void FocusTimerState::reset() {
    phase = Phase::idle;
    endDate.reset();
    pausedRemaining.reset();
}

double FocusTimerState::remaining(double at, int focusMinutes, int restMinutes) const {
    if (endDate)
        return std::max(*endDate - at, 0.0);
    if (pausedRemaining)
        return *pausedRemaining;
    return fullLength(phase, focusMinutes, restMinutes);
}

FocusTimerState::Finish FocusTimerState::finish(double now, int focusMinutes, int restMinutes,
                                                double* breakLength) {
    endDate.reset();
    if (phase == Phase::focus) {
        ++completedToday;
        phase = Phase::rest;
        const double length = start(now, focusMinutes, restMinutes);
        if (breakLength)
            *breakLength = length;
        return Finish::breakStarted;
    }
    phase = Phase::idle;
    return Finish::backToIdle;
}

} // namespace kivro
