#pragma once

#include "KivroCore/Mascot/AgentActivity.h"
#include "KivroCore/Mascot/MascotSignal.h"
#include "KivroCore/Mascot/MascotStats.h"
#include "KivroCore/Mascot/Mood.h"
#include "KivroCore/Support/Dates.h"

#include <array>
#include <cstdint>
#include <optional>

namespace kivro {

// The pet's mood state machine. It reads no clock: every time is passed in. State signals are
// sticky until the next signal of their kind; reactions are the only timed state.
struct MascotBrain {
    static constexpr double sleepAfter = 600;
    static constexpr double lowBattery = 0.15;
    static constexpr double hotCPU = 0.85;
    static constexpr std::array<std::int64_t, 9> milestones = {10,   50,   100,  250,  500,
                                                               1000, 2500, 5000, 10000};
    // Year 1, the "never" of reactionUntil.
    static constexpr TimePoint distantPast{std::chrono::duration<double>(-62135596800.0)};

    MascotStats stats;
    // Set by the owner from the settings before every use; silences the playful reactions.
    bool quiet = false;
    bool musicPlaying = false;
    bool batteryLow = false;
    double idleSeconds = 0;
    bool cursorNear = false;
    bool cpuHot = false;
    AgentActivity agentActivity = AgentActivity::idle;
    bool assistantBusy = false;
    bool dictating = false;
    std::optional<Mood> reaction;
    // Exclusive end of the reaction.
    TimePoint reactionUntil = distantPast;

    explicit MascotBrain(MascotStats stats = {}) : stats(std::move(stats)) {}

    bool operator==(const MascotBrain&) const = default;

    // Applies the signal; true when the pet's level rose because of it (the pet then celebrates,
    // quiet or not).
    bool handle(const MascotSignal& signal, TimePoint now);
    Mood mood(TimePoint at) const;
    // When mood() will change by itself: the end of a live reaction, else nothing.
    std::optional<TimePoint> nextChange(TimePoint after) const;

    // The largest milestone m with from < m ≤ to; one only, however many a jump passes.
    static std::optional<std::int64_t> milestone(std::int64_t from, std::int64_t to);

private:
    bool isReacting(TimePoint t) const { return reaction && t < reactionUntil; }
    void react(Mood mood, double seconds, TimePoint now);
    void playfully(Mood mood, double seconds, TimePoint now);
};

} // namespace kivro
