#include "KivroCore/Media/ColorText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kivro {

namespace {
int byteOf(double component) {
    return static_cast<int>(std::round(std::clamp(component, 0.0, 1.0) * 255.0));
}
} // namespace

std::string colorHex(double red, double green, double blue) {
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", byteOf(red), byteOf(green), byteOf(blue));
    return text;
}

} // namespace kivro
