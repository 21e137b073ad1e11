#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace kivro::Symbols {

// The icon for a symbol name used across the app ("house.fill", "gearshape.fill", ...), taken
// from the desktop's icon theme (Adwaita when the theme lacks it). A name the table does not know
// is looked up in the theme as it is. May be null when no theme has it.
QIcon icon(const QString& symbol);

// The symbol drawn `size` pixels high in one colour; a plain dot when no icon exists.
QPixmap pixmap(const QString& symbol, double size, const QColor& color, double devicePixelRatio = 1.0);

} // namespace kivro::Symbols
