#pragma once

#include <QColor>
#include <QPalette>

class QString;
class QWidget;

namespace kivro::AppLook {

// The app's one look, dark whatever the desktop's colour scheme, so every window, dialog, message
// box, file dialog, menu and tooltip the app shows matches the notch: the notch's text and accent
// colours on a near-black window, tooltips on a dark grey.
QPalette palette();
// Menus sit on a lighter black than windows, framed, so one opened over a Kivro window stands out.
QPalette menuPalette();

// Gives the running application the look: the style and the palettes above. Once, before the first
// window.
void apply();

// Qt's colour dialog, modal over `parent`, its unused custom swatches dark rather than white while
// it is open. The chosen colour; invalid when cancelled.
QColor pickColour(const QColor& initial, QWidget* parent, const QString& title);
// The colour of an unused custom swatch while the colour dialog is open.
QColor unusedSwatch();

// Where theme symbols come from: without a desktop theme (a bare window manager, offscreen) Qt may
// search no icon folder on disk at all, so the XDG data folders and Adwaita are added. Part of
// apply(); on its own for programs that draw symbols without the rest of the look.
void useIconTheme();

} // namespace kivro::AppLook
