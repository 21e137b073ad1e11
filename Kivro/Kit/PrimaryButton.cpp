#include "Kivro/Kit/PrimaryButton.h"

#include "Kivro/Kit/Palette.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace kivro {

namespace {
constexpr double kTitleSize = 13.5;
constexpr double kPadX = 20;
constexpr double kPadY = 9;
constexpr double kPressedScale = 0.96;

QFont titleFont() {
    return Palette::font(kTitleSize, QFont::DemiBold);
}
} // namespace

PrimaryButton::PrimaryButton(const QString& title, QWidget* parent) : QAbstractButton(parent) {
    setText(title);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

QSize PrimaryButton::sizeHint() const {
    const QFontMetricsF metrics(titleFont());
    return QSize(static_cast<int>(std::ceil(metrics.horizontalAdvance(text()) + 2 * kPadX)),
                 static_cast<int>(std::ceil(metrics.height() + 2 * kPadY)));
}

void PrimaryButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF bounds = rect();
    if (isDown()) {
        painter.translate(bounds.center());
        painter.scale(kPressedScale, kPressedScale);
        painter.translate(-bounds.center());
    }
    if (!isEnabled())
        painter.setOpacity(0.5);
    QPainterPath capsule;
    capsule.addRoundedRect(bounds, bounds.height() / 2, bounds.height() / 2);
    painter.fillPath(capsule, Palette::accent());
    painter.setFont(titleFont());
    painter.setPen(Qt::black);
    painter.drawText(bounds, Qt::AlignCenter, text());
}

} // namespace kivro
