#pragma once

#include <QColor>
#include <QFont>

class QLabel;
class QWidget;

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

// The UI font at `size` device-independent pixels (the sizes of the design), in `weight`.
QFont font(double size, QFont::Weight weight = QFont::Normal);

// A label of plain text (never read as rich text) in `font` and `color`.
QLabel* label(const QString& text, const QFont& font, const QColor& color, QWidget* parent);
// Fills the whole widget with the rounded translucent well that cards sit on.
void paintWell(QWidget* widget, double radius = 14);
// The colour a widget's own text is drawn in.
void setTextColor(QWidget* widget, const QColor& color);

} // namespace kivro::Palette
