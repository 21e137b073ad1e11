#include "Kivro/Pet/RarityChip.h"

#include "Kivro/Kit/Palette.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace kivro {

namespace {
constexpr double kPadX = 12;
constexpr double kPadY = 6;
constexpr double kSpacing = 5;
const QString kShinyMark = QStringLiteral("\u2726");

QFont chipFont() {
    QFont font = Palette::font(12, QFont::Black);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    return font;
}

QString rarityText(Rarity rarity) {
    return QString::fromUtf8(toString(rarity).data(), static_cast<qsizetype>(toString(rarity).size()))
        .toUpper();
}
} // namespace

RarityChip::RarityChip(Rarity rarity, bool shiny, QWidget* parent)
    : QWidget(parent), m_rarity(rarity), m_shiny(shiny) {
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(sizeHint());
    setAccessibleName(text(rarity, shiny));
}

void RarityChip::set(Rarity rarity, bool shiny) {
    m_rarity = rarity;
    m_shiny = shiny;
    setFixedSize(sizeHint());
    setAccessibleName(text(rarity, shiny));
    update();
}

QColor RarityChip::color(Rarity rarity) {
    switch (rarity) {
    case Rarity::common:
        return QColor(184, 188, 198);
    case Rarity::uncommon:
        return Palette::accent();
    case Rarity::rare:
        return QColor(91, 156, 246);
    case Rarity::legendary:
        return Palette::gold();
    }
    return Palette::accent();
}

QString RarityChip::text(Rarity rarity, bool shiny) {
    return shiny ? kShinyMark + QStringLiteral(" ") + rarityText(rarity) : rarityText(rarity);
}

QSizeF RarityChip::sizeFor(Rarity rarity, bool shiny) {
    const QFontMetricsF metrics(chipFont());
    double width = metrics.horizontalAdvance(rarityText(rarity));
    if (shiny)
        width += metrics.horizontalAdvance(kShinyMark) + kSpacing;
    return {width + 2 * kPadX, metrics.height() + 2 * kPadY};
}

void RarityChip::paint(QPainter& painter, QPointF origin, Rarity rarity, bool shiny) {
    const QSizeF size = sizeFor(rarity, shiny);
    const QColor tint = color(rarity);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF box(origin, size);
    const double radius = size.height() / 2;
    QColor fill = tint;
    fill.setAlphaF(0.14);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(box, radius, radius);
    // Stroked inside the capsule: half a line in from its edge.
    QColor border = tint;
    border.setAlphaF(0.4);
    painter.setPen(QPen(border, 1));
    painter.setBrush(Qt::NoBrush);
    const QRectF inner = box.adjusted(0.5, 0.5, -0.5, -0.5);
    painter.drawRoundedRect(inner, radius - 0.5, radius - 0.5);

    const QFont font = chipFont();
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(tint);
    double x = box.left() + kPadX;
    const double baseline = box.top() + kPadY + metrics.ascent();
    if (shiny) {
        painter.drawText(QPointF(x, baseline), kShinyMark);
        x += metrics.horizontalAdvance(kShinyMark) + kSpacing;
    }
    painter.drawText(QPointF(x, baseline), rarityText(rarity));
    painter.restore();
}

QSize RarityChip::sizeHint() const {
    const QSizeF size = sizeFor(m_rarity, m_shiny);
    return {static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height()))};
}

void RarityChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QSizeF size = sizeFor(m_rarity, m_shiny);
    paint(painter, QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), m_rarity, m_shiny);
}

} // namespace kivro
