#pragma once

#include <limits>

namespace kivro {

// Screen geometry in points. The notch works in a y-up space (origin at the primary display's
// bottom-left corner); the app converts at the window-system boundary.
struct Point {
    double x = 0;
    double y = 0;
    bool operator==(const Point&) const = default;
};

struct Size {
    double width = 0;
    double height = 0;
    bool operator==(const Size&) const = default;
};

// A rectangle with the usual desktop-graphics rules: a negative size is read as extending the other
// way, shrinking past nothing gives the null rectangle (which contains no point), and a rectangle
// holds the points on its low edges but not those on its high edges, so that adjacent rectangles
// never share a point.
struct Rect {
    Point origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(Point o, Size s) : origin(o), size(s) {}
    constexpr Rect(double x, double y, double width, double height) : origin{x, y}, size{width, height} {}

    static constexpr Rect null() {
        constexpr double inf = std::numeric_limits<double>::infinity();
        return Rect(inf, inf, 0, 0);
    }
    constexpr bool isNull() const { return origin.x == null().origin.x || origin.y == null().origin.y; }

    constexpr Rect standardized() const {
        if (isNull())
            return null();
        Rect r = *this;
        if (r.size.width < 0) {
            r.origin.x += r.size.width;
            r.size.width = -r.size.width;
        }
        if (r.size.height < 0) {
            r.origin.y += r.size.height;
            r.size.height = -r.size.height;
        }
        return r;
    }

    constexpr double width() const { return standardized().size.width; }
    constexpr double height() const { return standardized().size.height; }
    constexpr double minX() const { return standardized().origin.x; }
    constexpr double minY() const { return standardized().origin.y; }
    constexpr double maxX() const { return minX() + width(); }
    constexpr double maxY() const { return minY() + height(); }
    constexpr double midX() const { return minX() + width() / 2; }
    constexpr double midY() const { return minY() + height() / 2; }

    // Moves every edge inward by dx and dy (outward when negative).
    constexpr Rect insetBy(double dx, double dy) const {
        if (isNull())
            return null();
        Rect r = standardized();
        r.origin.x += dx;
        r.origin.y += dy;
        r.size.width -= 2 * dx;
        r.size.height -= 2 * dy;
        if (r.size.width < 0 || r.size.height < 0)
            return null();
        return r;
    }

    constexpr bool contains(Point p) const {
        if (isNull())
            return false;
        return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
    }

    constexpr bool operator==(const Rect& other) const {
        if (isNull() || other.isNull())
            return isNull() && other.isNull();
        Rect a = standardized();
        Rect b = other.standardized();
        return a.origin == b.origin && a.size == b.size;
    }
};

} // namespace kivro
