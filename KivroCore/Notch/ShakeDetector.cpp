#include "KivroCore/Notch/ShakeDetector.h"

#include <algorithm>
#include <cmath>

namespace kivro {

namespace {
// Movements this small are hand tremor, not strokes.
constexpr double kDeadBand = 0.5;
} // namespace

bool ShakeDetector::feed(double x, double time) {
    // One bad sample would otherwise poison the last position and stop all detection for good.
    if (!std::isfinite(x) || !std::isfinite(time))
        return false;
    if (!m_lastX) {
        m_strokeStart = x;
        m_lastX = x;
        return false;
    }
    const double lastX = *m_lastX;
    const double dx = x - lastX;
    m_lastX = x;
    if (std::abs(dx) <= kDeadBand)
        return false;
    const int direction = dx > 0 ? 1 : -1;
    if (m_direction == 0) {
        m_direction = direction;
        m_strokeStart = lastX;
        return false;
    }
    if (direction == m_direction)
        return false;

    // The pointer turned at lastX.
    if (std::abs(lastX - m_strokeStart) >= minTravel)
        m_reversals.push_back(time);
    m_direction = direction;
    m_strokeStart = lastX;
    std::erase_if(m_reversals, [&](double at) { return time - at > window; });
    if (static_cast<int>(m_reversals.size()) >= minReversals && time >= m_quietUntil) {
        m_reversals.clear();
        m_quietUntil = time + cooldown;
        return true;
    }
    return false;
}

} // namespace kivro
