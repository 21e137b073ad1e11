#pragma once

// Contrast as the web's accessibility rules measure it: text aims at 4.5:1 against what it sits on,
// the outline of a control at 3:1.

#include <QColor>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <map>

namespace kivro::test {

// The relative luminance of an opaque colour.
inline double luminance(const QColor& c) {
    const auto linear = [](double v) {
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
}

// `colour` laid over the opaque `ground`.
inline QColor laidOver(const QColor& colour, const QColor& ground) {
    const double a = colour.alphaF();
    return QColor::fromRgbF(static_cast<float>(a * colour.redF() + (1 - a) * ground.redF()),
                            static_cast<float>(a * colour.greenF() + (1 - a) * ground.greenF()),
                            static_cast<float>(a * colour.blueF() + (1 - a) * ground.blueF()));
}

// The contrast of `colour` (translucent or not) laid over `ground`.
inline double contrast(const QColor& colour, const QColor& ground) {
    const double l1 = luminance(laidOver(colour, ground)), l2 = luminance(ground);
    return (std::max(l1, l2) + 0.05) / (std::min(l1, l2) + 0.05);
}

// The colour most pixels of `image` have: what a window or menu is drawn on.
inline QColor dominantColour(const QImage& image) {
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ++counts[image.pixel(x, y) | 0xFF000000u];
    const auto most = std::max_element(counts.begin(), counts.end(),
                                       [](const auto& a, const auto& b) { return a.second < b.second; });
    return most == counts.end() ? QColor() : QColor::fromRgb(most->first);
}

} // namespace kivro::test
