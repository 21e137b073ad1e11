#pragma once

#include "KivroCore/Notch/Geometry.h"

#include <QPointF>
#include <QRect>
#include <QRectF>

namespace kivro::NotchSpace {

// The notch computes in a y-up space whose origin is the primary display's bottom-left corner;
// Qt's global coordinates grow downward from the top-left. `primaryBottom` is the primary
// display's bottom edge in Qt coordinates (its y plus its height).

// A pointer position: the pixel's centre, so the pixel just inside a rectangle's top edge is
// inside it.
Point fromQtPixel(QPointF point, double primaryBottom);
Rect fromQt(const QRectF& rect, double primaryBottom);
QRectF toQt(const Rect& rect, double primaryBottom);

// The bottom edge of the current primary display (from the platform's screen list).
double currentPrimaryBottom();

} // namespace kivro::NotchSpace
