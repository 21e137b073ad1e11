#pragma once

#include <QColor>
#include <QFont>

namespace kivro::Palette {

// Made for the notch's dark background: light text, one green accent, one gold, translucent wells.
const QColor& accent();        // #A6F25C
const QColor& text();          // #EDEEF0
const QColor& textSecondary(); // #9A9FA8
const QColor& textTertiary();  // #62666F
const QColor& gold();          // #F5C542
const QColor& well();          // white at 6 %
const QColor& wellHover();     // white at 12 %
const QColor& border();        // white at 10 %

// The UI font at `size` device-independent pixels (the sizes of the design), in `weight`.
QFont font(double size, QFont::Weight weight = QFont::Normal);

} // namespace kivro::Palette
