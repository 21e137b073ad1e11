#include "Kivro/Kit/Well.h"

#include "Kivro/Kit/Palette.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace kivro {

Well::Well(double radius, QWidget* parent) : Well(Palette::well(), radius, parent) {}

Well::Well(const QColor& fill, double radius, QWidget* parent)
    : QWidget(parent), m_fill(fill), m_radius(radius) {}

void Well::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double half = height() / 2.0;
    const double r = m_radius < 0 ? half : std::min(m_radius, half);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), r, r);
    painter.fillPath(path, m_fill);
}

} // namespace kivro
