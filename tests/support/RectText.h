#pragma once

// Rectangles in test failures as "x,y width×height" rather than as bytes.

#include <QRect>

#include <ostream>

inline void PrintTo(const QRect& rect, std::ostream* out) {
    *out << rect.x() << "," << rect.y() << " " << rect.width() << "x" << rect.height();
}
