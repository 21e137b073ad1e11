#include "Kivro/Pet/BoxShape.h"

#include "Kivro/Kit/Palette.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kivro {

namespace {

const QColor kDark(168, 116, 63);
const QColor kMid(200, 145, 79);
const QColor kLight(221, 170, 106);
const QColor kPeanut(244, 238, 220);
const QColor kLabelInk(42, 45, 51);
const QColor kSmallPrint(107, 111, 120);

QColor withOpacity(QColor color, double opacity) {
    color.setAlphaF(std::clamp(opacity, 0.0, 1.0));
    return color;
}

// Draws `text` centred on `centre`, horizontally and on its cap height. A desktop font wider than
// the design's is made smaller to keep the text within `maxWidth`.
void drawCentred(QPainter& p, const QString& text, QFont font, const QColor& color, QPointF centre,
                 double maxWidth = 0) {
    if (maxWidth > 0) {
        const double natural = QFontMetricsF(font).horizontalAdvance(text);
        if (natural > maxWidth)
            font.setPointSizeF(font.pointSizeF() * maxWidth / natural);
    }
    const QFontMetricsF metrics(font);
    p.setFont(font);
    p.setPen(color);
    const double width = metrics.horizontalAdvance(text);
    p.drawText(QPointF(centre.x() - width / 2, centre.y() + (metrics.ascent() - metrics.descent()) / 2),
               text);
}

QFont boxFont(double size, QFont::Weight weight) {
    return Palette::font(size, weight);
}

} // namespace

BoxShape::Layout BoxShape::layout(QSizeF size, double flaps, std::optional<double> peanuts) {
    const double w = size.width();
    const double h = size.height();
    Layout out;
    out.body = QRectF(0.06 * w, 0.32 * h, 0.88 * w, 0.68 * h);
    const QRectF& b = out.body;
    const double top = b.top();
    if (flaps > 0.05)
        out.opening =
            QRectF(b.left() + 0.04 * w, top - 0.05 * h * flaps, b.width() - 0.08 * w, 0.05 * h * flaps);
    if (peanuts) {
        const double p = *peanuts;
        for (int i = 0; i <= 8; ++i) {
            const double a = p - 0.08 * i;
            if (!(a > 0))
                continue;
            const double x = b.center().x() + std::sin(1.7 * i) * 70 * std::min(a, 1.0) - 5;
            const double y = top - (160 * a - 90 * a * a) + 7;
            out.peanuts.push_back({QRectF(x, y, 10, 6), std::max(0.0, 1 - a / 1.8)});
        }
    }
    const double lift = (1 - flaps) * 0.02 * h;
    auto flap = [&](double s, double edge) {
        const double dx = s * 0.12 * w * flaps;
        return QPolygonF({QPointF(edge, top), QPointF(b.center().x(), top),
                          QPointF(b.center().x() + 0.3 * dx, top - 0.3 * h * flaps - lift),
                          QPointF(edge + dx, top - 0.27 * h * flaps - lift)});
    };
    out.leftFlap = flap(-1, b.left());
    out.rightFlap = flap(1, b.right());
    out.darkFlaps = flaps > 0.05;
    if (flaps < 0.05)
        out.tape = QRectF(b.center().x() - 9, top - 0.02 * h, 18, 0.42 * b.height());
    out.label =
        QRectF(b.left() + 0.1 * b.width(), b.top() + 0.46 * b.height(), 0.42 * b.width(), 0.36 * b.height());
    return out;
}

void BoxShape::paint(QPainter& p, QSizeF size, double flaps, std::optional<double> peanuts) {
    const Layout l = layout(size, flaps, peanuts);
    const QRectF& b = l.body;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(Qt::NoPen);
    if (l.opening)
        p.fillRect(*l.opening, kDark);
    for (const Peanut& peanut : l.peanuts) {
        p.setBrush(withOpacity(kPeanut, peanut.opacity));
        p.drawRoundedRect(peanut.rect, 3, 3);
    }

    QLinearGradient body(QPointF(0, b.top()), QPointF(0, b.bottom()));
    body.setColorAt(0, kLight);
    body.setColorAt(1, kMid);
    p.setBrush(body);
    p.setPen(QPen(withOpacity(kDark, 0.6), 1.5));
    p.drawRoundedRect(b, 6, 6);

    p.setPen(QPen(withOpacity(kDark, 0.6), 1));
    p.setBrush(l.darkFlaps ? kDark : kLight);
    p.drawPolygon(l.leftFlap);
    p.drawPolygon(l.rightFlap);

    p.setPen(Qt::NoPen);
    if (l.tape)
        p.fillRect(*l.tape, withOpacity(QColor(233, 207, 148), 0.9));
    p.setBrush(withOpacity(Qt::white, 0.92));
    p.drawRoundedRect(l.label, 4, 4);

    const double labelText = l.label.width() - 8;
    drawCentred(p, QStringLiteral("kivro"), boxFont(17, QFont::Black), kLabelInk,
                QPointF(l.label.center().x(), l.label.center().y() - 7), labelText);
    drawCentred(p, QStringLiteral("1 \u00D7 tiny computer"), boxFont(8.5, QFont::DemiBold), kSmallPrint,
                QPointF(l.label.center().x(), l.label.center().y() + 11), labelText);
    const double arrowsX = b.right() - 0.16 * b.width();
    drawCentred(p, QStringLiteral("\u2191\u2191"), boxFont(15, QFont::Black), kDark,
                QPointF(arrowsX, b.top() + 0.3 * b.height()));
    drawCentred(p, QStringLiteral("THIS SIDE UP"), boxFont(6.5, QFont::Bold), kDark,
                QPointF(arrowsX, b.top() + 0.46 * b.height()));

    const QColor stamp = withOpacity(QColor(210, 70, 60), 0.85);
    p.save();
    p.translate(b.right() - 0.2 * b.width(), b.top() + 0.72 * b.height());
    p.rotate(-12);
    p.setPen(QPen(stamp, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(-30, -9, 60, 18), 3, 3);
    drawCentred(p, QStringLiteral("FRAGILE"), boxFont(10, QFont::Black), stamp, QPointF(0, 0));
    p.restore();
    p.restore();
}

} // namespace kivro
