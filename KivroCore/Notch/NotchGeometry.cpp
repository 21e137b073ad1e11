#include "KivroCore/Notch/NotchGeometry.h"

#include <algorithm>

namespace kivro {

namespace {
// Width of the pill's core between its two wings.
constexpr double kPillCore = 24;
// The expanded panel is always this much wider than the collapsed bar.
constexpr double kExpandedMargin = 24;
constexpr double kMinimumBarHeight = 24;
constexpr double kCanvasExtraWidth = 2 * NotchGeometry::flare + 60;
constexpr double kCanvasExtraHeight = 40;
} // namespace

NotchGeometry::NotchGeometry(const ScreenMetrics& metrics, double wing) : wing(wing) {
    const Rect& frame = metrics.frame;
    screenTop = frame.maxY();
    // A housing needs both top areas beside it; an inset alone is not a notch.
    bool notched = metrics.safeAreaTop > 0 && metrics.auxiliaryLeftWidth.has_value() &&
                   metrics.auxiliaryRightWidth.has_value();
    if (notched) {
        double left = *metrics.auxiliaryLeftWidth;
        double width = frame.width() - left - *metrics.auxiliaryRightWidth;
        notchWidth = width < 0 ? 0 : width;
        // The housing's centre, which need not be the display's.
        centerX = frame.minX() + left + notchWidth / 2;
        barHeight = metrics.safeAreaTop;
        hasNotch = true;
    } else {
        notchWidth = 0;
        hasNotch = false;
        centerX = frame.midX();
        double menuBar = frame.maxY() - metrics.visibleFrame.maxY();
        barHeight = menuBar > kMinimumBarHeight ? menuBar : kMinimumBarHeight;
        // A desktop has a top panel only where the work area says so; without one the pill sits
        // flush against the screen's top edge, as a notch does.
        topInset = std::clamp(menuBar, 0.0, frame.height());
    }
}

double NotchGeometry::headerHeight() const {
    return hasNotch ? barHeight : pillHeight;
}

Size NotchGeometry::collapsedSize() const {
    if (hasNotch)
        return {2 * wing + notchWidth, barHeight};
    return {2 * wing + kPillCore, pillHeight};
}

Size NotchGeometry::expandedSize() const {
    double minimum = collapsedSize().width + kExpandedMargin;
    return {expandedWidth > minimum ? expandedWidth : minimum, headerHeight() + expandedContentHeight};
}

Size NotchGeometry::canvas() const {
    Size expanded = expandedSize();
    return {expanded.width + kCanvasExtraWidth, expanded.height + kCanvasExtraHeight};
}

double NotchGeometry::shapeTop() const {
    return hasNotch ? screenTop : screenTop - topInset;
}

Rect NotchGeometry::panelFrame() const {
    Size size = canvas();
    return {centerX - size.width / 2, shapeTop() - size.height, size.width, size.height};
}

Rect NotchGeometry::visibleRect(bool expanded) const {
    Size size = expanded ? expandedSize() : collapsedSize();
    return {centerX - size.width / 2, shapeTop() - size.height, size.width, size.height};
}

bool NotchGeometry::contains(Point point, bool expanded, double slop) const {
    return visibleRect(expanded).insetBy(-slop, -slop).contains(point);
}

} // namespace kivro
