#pragma once

namespace kivro {

// A damped spring moving from 0 to 1, described the way designers tune it: `response` is the
// period of the undamped oscillation in seconds, `dampingFraction` 1 is critical damping and
// lower values overshoot.
struct Spring {
    double response = 0.36;
    double dampingFraction = 0.78;

    // Where the spring is `t` seconds after it was let go (0 before, 1 at rest).
    double value(double t) const;
    // The first time after which the spring stays within `tolerance` of 1.
    double settlingTime(double tolerance = 0.001) const;
};

namespace Animation {
// The app's standard motion: response 0.36 s, damping fraction 0.78.
const Spring& tuk();
} // namespace Animation

} // namespace kivro
