#include "Kivro/Kit/SettingsLook.h"

#include "Kivro/Kit/AppLook.h"

#include <QWidget>

namespace kivro::SettingsLook {

const QColor& sidebar() {
    static const QColor c(0x0B, 0x0C, 0x0D);
    return c;
}

void apply(QWidget* window) {
    window->setPalette(AppLook::palette());
    window->setAutoFillBackground(true);
}

} // namespace kivro::SettingsLook
