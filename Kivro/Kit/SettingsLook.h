#pragma once

#include <QColor>
#include <QPalette>

class QWidget;

namespace kivro::SettingsLook {

// The Settings window's dark look, whatever the desktop's colour scheme: the notch's text and
// accent colours on a near-black window, each section on a slightly lighter card.
QPalette palette();
// The window behind the sections' cards (Palette::well on it), and the list of sections beside.
const QColor& window();
const QColor& sidebar();

// Gives `window` the palette and a style that honours it.
void apply(QWidget* window);

} // namespace kivro::SettingsLook
