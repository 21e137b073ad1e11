#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QPointF>
#include <QString>
#include <QStringList>

class QPainter;

namespace kivro::Symbols {

// Every symbol name the app draws ("house.fill", "battery.25percent", ...). Each maps either to an
// Adwaita symbolic icon showing the same thing or to a monochrome SVG of our own under
// ":/kivro/symbols/<name>.svg".
QStringList catalogue();
// The symbol is drawn from our own SVG, not from the icon theme.
bool isBundled(const QString& symbol);

// The icon for a catalogued symbol; null for a name outside the catalogue (logged once) or when
// the icon theme lacks the one it maps to.
QIcon icon(const QString& symbol);

// The symbol drawn `size` pixels high in one colour for a device of `devicePixelRatio`, centred in
// its square; a plain dot when no icon exists.
QPixmap pixmap(const QString& symbol, double size, const QColor& color, double devicePixelRatio = 1.0);
// Draws the symbol `size` pixels high centred on `centre`, made at the ratio of the painter's device:
// a window moved to a screen of another ratio paints it afresh at that one.
void paint(QPainter& painter, const QString& symbol, QPointF centre, double size, const QColor& color);
// The symbol in one colour as an icon (a button's, a list item's), `size` pixels high or the height
// of a smaller box, centred in whatever box it is drawn in and made afresh at the ratio it is drawn
// at; dimmed when disabled.
QIcon tinted(const QString& symbol, double size, const QColor& color);

} // namespace kivro::Symbols
