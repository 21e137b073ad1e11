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

QSize SymbolImage::sizeHint() const {
    const int side = static_cast<int>(std::ceil(m_size));
    return QSize(side, side);
}

void SymbolImage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const double dpr = devicePixelRatioF();
    const QPointF origin((width() - m_size) / 2, (height() - m_size) / 2);
    if (!m_previous.isEmpty() && m_fade < 1) {
        painter.setOpacity(1 - m_fade);
        painter.drawPixmap(origin, Symbols::pixmap(m_previous, m_size, m_color, dpr));
    }
    if (!m_symbol.isEmpty()) {
        painter.setOpacity(m_fade);
        painter.drawPixmap(origin, Symbols::pixmap(m_symbol, m_size, m_color, dpr));
    }
}

} // namespace kivro
