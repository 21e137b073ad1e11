#pragma once

#include <QColor>

namespace kivro::Palette {

// Made for the notch's dark background: light text, one green accent, one gold, translucent wells.
const QColor& accent();        // #A6F25C
const QColor& text();          // #EDEEF0
const QColor& textSecondary(); // #9A9FA8
const QColor& textTertiary();  // #62666F, for glyphs; text takes textMuted
const QColor& textMuted();     // #868A94: the quietest text, still 4.5:1 over a hovered well or card
const QColor& gold();          // #F5C542
const QColor& well();          // white at 6 %
const QColor& wellHover();     // white at 12 %
const QColor& border();        // white at 10 %
// The outline of a control that only its outline shows to be one (a check box, a field): 3:1
// against every ground the app draws.
const QColor& controlOutline(); // #8A8F98

} // namespace kivro::Palette
