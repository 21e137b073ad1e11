#pragma once

#include <QPainterPath>
#include <QRectF>

namespace kivro {

// The outline of the notch. Attached, it hangs from the top edge of the screen with outward
// flares at the two top corners; otherwise it is a rounded rectangle (a capsule when the radius
// reaches half the height). Between two shapes only the radius animates.
struct NotchShape {
    double flare = 0;
    double radius = 0;
    bool attached = false;

    // The attached outline is laid out from its own origin: rect.topLeft() is not added.
    QPainterPath path(const QRectF& rect) const;
    // The corner radius the bottom of an attached outline really gets.
    double bottomRadius(const QRectF& rect) const;
};

} // namespace kivro
