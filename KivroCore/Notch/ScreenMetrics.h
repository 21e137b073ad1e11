#pragma once

#include "KivroCore/Notch/Geometry.h"

#include <optional>

namespace kivro {

// The facts about one display that the notch is placed from, in the notch's y-up point space.
struct ScreenMetrics {
    Rect frame;
    // The display minus its menu bar and docks.
    Rect visibleFrame;
    // Height of a camera housing at the display's top edge; 0 where there is none.
    double safeAreaTop = 0;
    // Usable widths left and right of the housing in the top band; absent when the display has none.
    std::optional<double> auxiliaryLeftWidth;
    std::optional<double> auxiliaryRightWidth;

    bool operator==(const ScreenMetrics&) const = default;
};

} // namespace kivro
