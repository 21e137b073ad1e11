#pragma once

#include <string>

namespace kivro {

// A duration for display: "m:ss" below an hour, "h:mm:ss" from an hour on, rounded to the nearest
// second with halves away from zero. Negative durations, and values that are not a number or
// infinite, show as "0:00"; absurdly long ones are capped rather than overflowing.
std::string clock(double seconds);

} // namespace kivro
