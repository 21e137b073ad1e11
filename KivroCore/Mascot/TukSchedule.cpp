#include "KivroCore/Mascot/TukSchedule.h"

#include <algorithm>
#include <cmath>

namespace kivro {

namespace {
// Entries closer than this are one entry: sums of decimal steps are not exact.
constexpr double kSame = 1e-6;
} // namespace

bool TukSchedule::isCalm(Mood mood) {
    return mood == Mood::idle || mood == Mood::sleeping || mood == Mood::sleepy;
}

bool TukSchedule::isCalmPaced(Mood mood) {
    return isCalm(mood) || mood == Mood::sweaty;
}

TukSchedule TukSchedule::choose(const Inputs& in) {
    const bool calm = isCalmPaced(in.mood);
    if (in.fixedTime)
        return {Kind::still, 0};
    if ((in.reduceMotion || in.frozen) && calm && !in.anticipating)
        return {Kind::still, 0};
    if (calm && !in.anticipating && !in.lively && !(in.tracking && in.mood != Mood::sleeping))
        return in.mood == Mood::sleeping ? TukSchedule{Kind::still, 0} : TukSchedule{Kind::blinks, 0};
    if (!in.lively)
        return {Kind::frames, 1.0 / 15.0};
    return {Kind::frames, calm && !in.anticipating ? 0.1 : 1.0 / 30.0};
}

std::optional<double> TukSchedule::next(double start, double after, bool lowFrequency) const {
    if (!std::isfinite(start) || !std::isfinite(after))
        return std::nullopt;
    switch (kind) {
    case Kind::still:
        return std::nullopt;
    case Kind::frames: {
        const double step = lowFrequency ? 1.0 : interval;
        if (!(step > 0))
            return std::nullopt;
        if (after < start)
            return start;
        double k = std::floor((after - start) / step) + 1;
        double at = start + k * step;
        // Rounding may land on `after` itself.
        if (at <= after + kSame)
            at = start + (k + 1) * step;
        return at;
    }
    case Kind::blinks: {
        if (after < start)
            return start;
        const double first = std::floor(start / blinkPeriod) + 1;
        const double period = std::max(std::floor(after / blinkPeriod), first) - 1;
        std::optional<double> best;
        for (double m = period; m <= period + 2; ++m) {
            if (m < first)
                continue;
            for (double candidate : {m * blinkPeriod, m * blinkPeriod + blinkLength}) {
                if (candidate > after + kSame && (!best || candidate < *best))
                    best = candidate;
            }
        }
        return best;
    }
    }
    return std::nullopt;
}

} // namespace kivro
