#include "Kivro/Base/PaletteColors.h"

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

} // namespace kivro::Palette
