#pragma once

#include <optional>
#include <vector>

namespace kivro {

// Recognises a horizontal shake: the pointer moved quickly left and right several times. Fed the
// pointer's x and the event time of every movement; says which sample completes a shake.
class ShakeDetector {
public:
    // Counted direction reversals that make a shake.
    int minReversals = 4;
    // Seconds a counted reversal stays in the count.
    double window = 0.7;
    // Points a stroke must travel for the reversal that ends it to count.
    double minTravel = 30;
    // Seconds after a reported shake during which none is reported.
    double cooldown = 1.5;

    // `x` in points, `time` in seconds from one monotonic clock. True when this sample completes a
    // shake. Samples with a position or time that is not a finite number are ignored.
    bool feed(double x, double time);

private:
    std::optional<double> m_lastX;
    int m_direction = 0;
    double m_strokeStart = 0;
    std::vector<double> m_reversals;
    double m_quietUntil = 0;
};

} // namespace kivro
