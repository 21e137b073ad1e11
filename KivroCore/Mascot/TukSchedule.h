#pragma once

#include "KivroCore/Mascot/Mood.h"

#include <optional>

namespace kivro {

// How often a pet view redraws. Times are seconds since 2001-01-01 UTC, so every view blinks on
// the same beat.
struct TukSchedule {
    enum class Kind {
        // A redraw every `interval` seconds.
        frames,
        // Redraws only at blink edges.
        blinks,
        // One frame only.
        still,
    };

    static constexpr double blinkPeriod = 4.3;
    static constexpr double blinkLength = 0.14;

    Kind kind = Kind::still;
    double interval = 0;

    bool operator==(const TukSchedule&) const = default;

    struct Inputs {
        Mood mood = Mood::idle;
        bool anticipating = false;
        bool lively = false;
        bool frozen = false;
        bool reduceMotion = false;
        bool tracking = false;
        // A fixed animation time was given.
        bool fixedTime = false;
    };
    static TukSchedule choose(const Inputs& inputs);

    // The first entry strictly after `after` of the schedule started at `start`; nothing for a
    // still schedule. `lowFrequency` stretches frames to one a second.
    std::optional<double> next(double start, double after, bool lowFrequency = false) const;

    static bool isCalm(Mood mood);
    // Drawn at the pace of the calm moods: those, and sweaty, which shows a busy machine and
    // should not add to its load with a faster one.
    static bool isCalmPaced(Mood mood);
};

} // namespace kivro
