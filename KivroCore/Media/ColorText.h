#pragma once

#include <string>

namespace kivro {

// A colour as the picker copies it: "#RRGGBB" in upper-case hex, each sRGB component (0 to 1)
// taken to the nearest of 0…255 with halves going up.
std::string colorHex(double red, double green, double blue);

} // namespace kivro
