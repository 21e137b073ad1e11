#include "Kivro/Kit/SettingsLook.h"

#include "Kivro/Kit/Palette.h"

#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

namespace kivro::SettingsLook {

const QColor& window() {
    // Dark enough that every rarity chip on a card reads at 4.5:1 or better.
    static const QColor c(0x12, 0x13, 0x15);
    return c;
}

const QColor& sidebar() {
    static const QColor c(0x0B, 0x0C, 0x0D);
    return c;
}

QPalette palette() {
    const QColor field(0x0C, 0x0D, 0x0F), button(0x33, 0x35, 0x3A);
    QPalette pal;
    const struct {
        QPalette::ColorRole role;
        QColor color;
    } roles[] = {
        {QPalette::Window, window()},
        {QPalette::WindowText, Palette::text()},
        {QPalette::Base, field},
        {QPalette::AlternateBase, window().lighter(115)},
        {QPalette::Text, Palette::text()},
        {QPalette::Button, button},
        {QPalette::ButtonText, Palette::text()},
        {QPalette::BrightText, Qt::white},
        {QPalette::ToolTipBase, button},
        {QPalette::ToolTipText, Palette::text()},
        // Captions and the values beside a row's title.
        {QPalette::PlaceholderText, Palette::textSecondary()},
        {QPalette::Highlight, Palette::accent()},
        {QPalette::HighlightedText, Qt::black},
        {QPalette::Link, Palette::accent()},
        {QPalette::LinkVisited, Palette::accent()},
        {QPalette::Light, button.lighter(130)},
        {QPalette::Midlight, button.lighter(115)},
        {QPalette::Mid, button.darker(120)},
        {QPalette::Dark, field.darker(130)},
        {QPalette::Shadow, Qt::black},
    };
    for (const auto& [role, color] : roles)
        pal.setColor(role, color);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        pal.setColor(QPalette::Disabled, role, Palette::textTertiary());
    pal.setColor(QPalette::Disabled, QPalette::Highlight, button);
    return pal;
}

void apply(QWidget* window) {
    // Fusion draws its controls from the palette; a desktop's own style may not.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) {
        fusion->setParent(window);
        window->setStyle(fusion);
    }
    window->setPalette(palette());
    window->setAutoFillBackground(true);
}

} // namespace kivro::SettingsLook
