#pragma once

#include <QColor>

class QWidget;

namespace kivro::SettingsLook {

// The Settings window: the app's look (AppLook), each section on a slightly lighter card
// (Palette::well on the window), the list of sections beside on `sidebar`.
const QColor& sidebar();

// Gives `window` the app's palette and fills its background.
void apply(QWidget* window);

} // namespace kivro::SettingsLook
