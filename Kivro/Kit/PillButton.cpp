#include "Kivro/Kit/PillButton.h"

#include "Kivro/Kit/Palette.h"
#include "Kivro/Kit/Symbols.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace kivro {

namespace {
constexpr double kSymbolSize = 9.5;
constexpr double kTitleSize = 11;
constexpr double kSpacing = 4;
constexpr double kPadX = 9;
constexpr double kPadY = 4.5;

QPainterPath capsule(const QRectF& r) {
    QPainterPath p;
    p.addRoundedRect(r, r.height() / 2, r.height() / 2);
    return p;
}
} // namespace

PillButton::PillButton(const QString& title, const QString& symbol, bool prominent, QWidget* parent)
    : QAbstractButton(parent), m_symbol(symbol), m_prominent(prominent) {
    setText(title);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
}

QColor PillButton::fillColor() const {
    if (m_prominent)
        return Palette::accent();
    return m_hovering ? Palette::wellHover() : Palette::well();
}

QColor PillButton::contentColor() const {
    return m_prominent ? QColor(Qt::black) : Palette::text();
}

QSize PillButton::sizeHint() const {
    const QFontMetricsF metrics(Palette::font(kTitleSize, QFont::Medium));
    const double width = kPadX * 2 + kSymbolSize + kSpacing + metrics.horizontalAdvance(text());
    const double height = kPadY * 2 + std::max(kSymbolSize, metrics.height());
    return QSize(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height)));
}

void PillButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = rect();
    painter.fillPath(capsule(bounds), fillColor());

    const QFont font = Palette::font(kTitleSize, QFont::Medium);
    const QFontMetricsF metrics(font);
    const double contentWidth = kSymbolSize + kSpacing + metrics.horizontalAdvance(text());
    double x = bounds.center().x() - contentWidth / 2;
    const double cy = bounds.center().y();
    Symbols::paint(painter, m_symbol, QPointF(x + kSymbolSize / 2, cy), kSymbolSize, contentColor());
    x += kSymbolSize + kSpacing;
    painter.setFont(font);
    painter.setPen(contentColor());
    painter.drawText(QRectF(x, bounds.top(), bounds.right() - x, bounds.height()),
                     Qt::AlignVCenter | Qt::AlignLeft,
                     metrics.elidedText(text(), Qt::ElideRight, bounds.right() - x));
}

void PillButton::enterEvent(QEnterEvent* event) {
    m_hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void PillButton::leaveEvent(QEvent* event) {
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

bool PillButton::hitButton(const QPoint& pos) const {
    return capsule(rect()).contains(pos);
}

} // namespace kivro
