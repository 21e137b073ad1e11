#include "Kivro/Kit/SymbolImage.h"

#include "Kivro/Kit/Symbols.h"

#include <QPainter>
#include <QVariantAnimation>

#include <cmath>

namespace kivro {

SymbolImage::SymbolImage(double size, QWidget* parent)
    : QWidget(parent), m_size(size), m_animation(new QVariantAnimation(this)) {
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->setDuration(kCrossfadeMs);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_fade = v.toDouble();
        update();
    });
    connect(m_animation, &QVariantAnimation::finished, this, [this] {
        m_fade = 1;
        m_previous.clear();
        update();
    });
    setFocusPolicy(Qt::NoFocus);
}

SymbolImage::SymbolImage(const QString& symbol, double size, const QColor& color, QWidget* parent)
    : SymbolImage(size, parent) {
    m_symbol = symbol;
    m_color = color;
}

void SymbolImage::setSymbol(const QString& symbol, bool animated) {
    if (symbol == m_symbol)
        return;
    m_animation->stop();
    m_previous = animated && isVisible() ? m_symbol : QString();
    m_symbol = symbol;
    m_fade = m_previous.isEmpty() ? 1 : 0;
    if (!m_previous.isEmpty())
        m_animation->start();
    update();
}

void SymbolImage::setColor(const QColor& color) {
    if (color == m_color)
        return;
    m_color = color;
    update();
}

void SymbolImage::setSize(double size) {
    if (size == m_size)
        return;
    m_size = size;
    updateGeometry();
    update();
}

void SymbolImage::setRotation(double degrees) {
    if (degrees == m_rotation)
        return;
    m_rotation = degrees;
    update();
}

QSize SymbolImage::sizeHint() const {
    const int side = static_cast<int>(std::ceil(m_size));
    return QSize(side, side);
}

void SymbolImage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPointF centre = QRectF(rect()).center();
    if (m_rotation != 0) {
        painter.translate(centre);
        painter.rotate(m_rotation);
        centre = QPointF();
    }
    if (!m_previous.isEmpty() && m_fade < 1) {
        painter.setOpacity(1 - m_fade);
        Symbols::paint(painter, m_previous, centre, m_size, m_color);
    }
    if (!m_symbol.isEmpty()) {
        painter.setOpacity(m_fade);
        Symbols::paint(painter, m_symbol, centre, m_size, m_color);
    }
}

} // namespace kivro
