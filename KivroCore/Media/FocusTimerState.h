#pragma once

#include <optional>

namespace kivro {

// The work-and-break timer's state and its rules, on plain numbers: dates are seconds on the
// caller's clock, lengths are minutes as the settings hold them. The app owns the timers and
// the effects; everything it decides goes through here.
struct FocusTimerState {
    enum class Phase { idle, focus, rest };
    // What the end of a period turned into.
    enum class Finish { breakStarted, backToIdle };

    Phase phase = Phase::idle;
    // When the running period ends; absent while idle or paused.
    std::optional<double> endDate;
    // The seconds left when the period was paused.
    std::optional<double> pausedRemaining;
    // Focus periods finished since the app started.
    int completedToday = 0;

    bool running() const { return endDate.has_value(); }
    bool paused() const { return !endDate && pausedRemaining; }
    bool idle() const { return phase == Phase::idle && !endDate && !pausedRemaining; }

    // Starts a period from idle, resumes a paused one, or restarts a running one at its full
    // length. Returns the seconds until it ends.
    double start(double now, int focusMinutes, int restMinutes);
    // False, with nothing changed, unless a period runs.
    bool pause(double now);
    void reset();
    // The seconds left at `at`, never below 0; a full period of the current phase when nothing runs
    // or is paused.
    double remaining(double at, int focusMinutes, int restMinutes) const;
    // Ends the running period: a focus period counts and hands over to a break, which then runs
    // (`breakLength` gets its seconds); a break goes back to idle.
    Finish finish(double now, int focusMinutes, int restMinutes, double* breakLength);
};

} // namespace kivro
