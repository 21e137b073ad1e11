#include "Kivro/Kit/NotchShape.h"

#include <algorithm>

namespace kivro {

double NotchShape::bottomRadius(const QRectF& rect) const {
    const double w = rect.width();
    const double h = rect.height();
    const double f = flare;
    return std::max(0.0, std::min({h - f, (w - 2 * f) * 0.5, radius}));
}

QPainterPath NotchShape::path(const QRectF& rect) const {
    QPainterPath p;
    const double w = rect.width();
    const double h = rect.height();
    if (attached) {
        const double f = flare;
        const double r = bottomRadius(rect);
        p.moveTo(0, 0);
        p.quadTo(f, 0, f, f);
        p.lineTo(f, h - r);
        p.quadTo(f, h, f + r, h);
        p.lineTo(w - f - r, h);
        p.quadTo(w - f, h, w - f, h - r);
        p.lineTo(w - f, f);
        p.quadTo(w - f, 0, w, 0);
        p.closeSubpath();
        return p;
    }
    const double r = std::max(0.0, std::min(h * 0.5, radius));
    p.addRoundedRect(rect, r, r);
    return p;
}

} // namespace kivro
