#include "Kivro/Kit/IconButton.h"

#include "Kivro/Kit/Palette.h"
#include "Kivro/Kit/Symbols.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace kivro {

IconButton::IconButton(const QString& symbol, const QString& help, double size, const QColor& tint,
                       QWidget* parent)
    : QAbstractButton(parent), m_symbol(symbol), m_size(size), m_tint(tint) {
    setHelp(help);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setFixedSize(sizeHint());
}

void IconButton::setSymbol(const QString& symbol) {
    if (symbol == m_symbol)
        return;
    m_symbol = symbol;
    update();
}

void IconButton::setHelp(const QString& help) {
    setToolTip(help);
    setAccessibleName(help);
}

void IconButton::setTint(const QColor& tint) {
    if (tint == m_tint)
        return;
    m_tint = tint;
    update();
}

QColor IconButton::glyphColor() const {
    return m_hovering ? Palette::text() : m_tint;
}

QRectF IconButton::circle() const {
    const QRectF frame(0, 0, m_size * 2.4, m_size * 2.1);
    const double d = std::min(frame.width(), frame.height());
    return QRectF(frame.center().x() - d / 2, frame.center().y() - d / 2, d, d);
}

QSize IconButton::sizeHint() const {
    return QSize(static_cast<int>(std::ceil(m_size * 2.4)), static_cast<int>(std::ceil(m_size * 2.1)));
}

void IconButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_hovering) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::wellHover());
        painter.drawEllipse(circle());
    }
    Symbols::paint(painter, m_symbol, circle().center(), m_size, glyphColor());
}

void IconButton::enterEvent(QEnterEvent* event) {
    m_hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void IconButton::leaveEvent(QEvent* event) {
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

bool IconButton::hitButton(const QPoint& pos) const {
    QPainterPath p;
    p.addEllipse(circle());
    return p.contains(pos);
}

} // namespace kivro
