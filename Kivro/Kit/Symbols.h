#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QStringList>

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

// The symbol drawn `size` pixels high in one colour; a plain dot when no icon exists.
QPixmap pixmap(const QString& symbol, double size, const QColor& color, double devicePixelRatio = 1.0);

} // namespace kivro::Symbols
