#pragma once

#include "KivroCore/Notch/Geometry.h"
#include "KivroCore/Notch/ScreenMetrics.h"

namespace kivro {

// Every size, frame and hit test of the notch on one display. All values are derived on each read,
// so changing a field changes everything built from it.
struct NotchGeometry {
    // Sideways flare of the notched shape on each side.
    static constexpr double flare = 8;
    // Height of the pill on a display without a camera housing.
    static constexpr double pillHeight = 30;

    bool hasNotch = false;
    double notchWidth = 0;
    double barHeight = 24;
    double wing = 64;
    double centerX = 0;
    double screenTop = 0;
    // Height of a panel along the display's top edge (0 without one): the pill hangs just below it.
    double topInset = 0;
    double expandedWidth = 560;
    double expandedContentHeight = 192;

    // A pill at x 0, y 0: what a panel holds before its display is measured.
    NotchGeometry() = default;
    NotchGeometry(const ScreenMetrics& metrics, double wing);

    double headerHeight() const;
    Size collapsedSize() const;
    Size expandedSize() const;
    // Where the notch is laid out and drawn in every state: room for the expanded shape, its flare
    // and its shadow. The panel window covers only the part of it that is drawn.
    Size canvas() const;
    double shapeTop() const;
    // The canvas on screen.
    Rect panelFrame() const;
    Rect visibleRect(bool expanded) const;
    // Hit test against the visible shape grown by `slop` on every side.
    bool contains(Point point, bool expanded, double slop) const;

    bool operator==(const NotchGeometry&) const = default;
};

} // namespace kivro
