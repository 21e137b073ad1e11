#include "Kivro/Shell/NotchSpace.h"

#include "Kivro/Platform/Screens.h"

namespace kivro::NotchSpace {

Point fromQtPixel(QPointF point, double primaryBottom) {
    return Point{point.x() + 0.5, primaryBottom - (point.y() + 0.5)};
}

Rect fromQt(const QRectF& rect, double primaryBottom) {
    return Rect(rect.x(), primaryBottom - (rect.y() + rect.height()), rect.width(), rect.height());
}

QRectF toQt(const Rect& rect, double primaryBottom) {
    return QRectF(rect.minX(), primaryBottom - rect.maxY(), rect.width(), rect.height());
}

double currentPrimaryBottom() {
    const QList<ScreenInfo> screens = Platform::screens().screens();
    if (screens.isEmpty())
        return 0;
    const QRect& g = screens.first().geometry;
    return g.y() + g.height();
}

} // namespace kivro::NotchSpace
