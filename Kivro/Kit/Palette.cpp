#include "Kivro/Kit/Palette.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

namespace kivro::Palette {

namespace {
QColor white(double opacity) {
    return QColor::fromRgbF(1, 1, 1, static_cast<float>(opacity));
}
} // namespace

const QColor& accent() {
    static const QColor c(166, 242, 92);
    return c;
}
const QColor& text() {
    static const QColor c(237, 238, 240);
    return c;
}
const QColor& textSecondary() {
    static const QColor c(154, 159, 168);
    return c;
}
const QColor& textTertiary() {
    static const QColor c(98, 102, 111);
    return c;
}
const QColor& textMuted() {
    static const QColor c(134, 138, 148);
    return c;
}
const QColor& gold() {
    static const QColor c(245, 197, 66);
    return c;
}
const QColor& well() {
    static const QColor c = white(0.06);
    return c;
}
const QColor& wellHover() {
    static const QColor c = white(0.12);
    return c;
}
const QColor& border() {
    static const QColor c = white(0.1);
    return c;
}

const QColor& controlOutline() {
    static const QColor c(138, 143, 152);
    return c;
}

QFont font(double size, QFont::Weight weight) {
    QFont f = QGuiApplication::font();
    // Qt turns points into pixels with the screen's logical DPI; ask for the points that make `size` pixels.
    double dpi = 96.0;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        dpi = screen->logicalDotsPerInchY();
    f.setPointSizeF(size * 72.0 / dpi);
    f.setWeight(weight);
    return f;
}

QLabel* label(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(font);
    setTextColor(label, color);
    return label;
}

void paintWell(QWidget* widget, double radius) {
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(widget->rect()), radius, radius);
    painter.fillPath(path, well());
}

void setTextColor(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

} // namespace kivro::Palette
