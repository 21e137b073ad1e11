#pragma once

#include "Kivro/Base/PaletteColors.h"

#include <QColor>
#include <QFont>

class QLabel;
class QWidget;

namespace kivro::Palette {

// The colours live in Base/PaletteColors.h, where code without widgets reaches them too.

// The UI font at `size` device-independent pixels (the sizes of the design), in `weight`.
QFont font(double size, QFont::Weight weight = QFont::Normal);

// A label of plain text (never read as rich text) in `font` and `color`.
QLabel* label(const QString& text, const QFont& font, const QColor& color, QWidget* parent);
// Fills the whole widget with the rounded translucent well that cards sit on.
void paintWell(QWidget* widget, double radius = 14);
// The colour a widget's own text is drawn in.
void setTextColor(QWidget* widget, const QColor& color);

} // namespace kivro::Palette
