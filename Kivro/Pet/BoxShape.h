#pragma once

#include <QPolygonF>
#include <QRectF>
#include <QSizeF>

#include <optional>
#include <vector>

class QPainter;

namespace kivro {

// The cardboard box the pet arrives in: a brown box with two flaps that swing open, tape while it
// is closed, a shipping label, "THIS SIDE UP", a "FRAGILE" stamp and a burst of packing peanuts.
// Stateless: everything follows from the two inputs and the canvas size.
class BoxShape final {
public:
    struct Peanut {
        QRectF rect;
        double opacity = 0;
    };
    // Where each part goes on a canvas, for painting and for checks.
    struct Layout {
        QRectF body;
        // The dark inside above the top edge, while the flaps are open.
        std::optional<QRectF> opening;
        std::vector<Peanut> peanuts;
        QPolygonF leftFlap;
        QPolygonF rightFlap;
        // The inner side of the flaps shows (dark) once they are open.
        bool darkFlaps = false;
        std::optional<QRectF> tape;
        QRectF label;
    };

    // `flaps`: 0 closed and taped ... 1 open; `peanuts`: seconds since the peanuts started flying.
    static Layout layout(QSizeF size, double flaps, std::optional<double> peanuts);
    static void paint(QPainter& painter, QSizeF size, double flaps, std::optional<double> peanuts);
};

} // namespace kivro
