#include "Kivro/Kit/Spring.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kivro {

double Spring::value(double t) const {
    if (t <= 0)
        return 0;
    const double response = std::max(this->response, 1e-6);
    const double zeta = std::max(dampingFraction, 0.0);
    const double omega = 2 * std::numbers::pi / response;
    if (zeta < 1) {
        const double omegaD = omega * std::sqrt(1 - zeta * zeta);
        const double decay = std::exp(-zeta * omega * t);
        return 1 - decay * (std::cos(omegaD * t) + zeta * omega / omegaD * std::sin(omegaD * t));
    }
    if (zeta == 1)
        return 1 - std::exp(-omega * t) * (1 + omega * t);
    const double root = omega * std::sqrt(zeta * zeta - 1);
    const double r1 = -zeta * omega + root;
    const double r2 = -zeta * omega - root;
    return 1 - (r2 * std::exp(r1 * t) - r1 * std::exp(r2 * t)) / (r2 - r1);
}

double Spring::settlingTime(double tolerance) const {
    // Walk back from well past the envelope's end to the last moment outside the band.
    const double step = 1.0 / 600;
    const double horizon = std::max(response, 1e-3) * 20;
    double last = 0;
    for (double t = 0; t <= horizon; t += step) {
        if (std::abs(1 - value(t)) > tolerance)
            last = t + step;
    }
    return last;
}

namespace Animation {
const Spring& tuk() {
    static const Spring spring{0.36, 0.78};
    return spring;
}
} // namespace Animation

} // namespace kivro
