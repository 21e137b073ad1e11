#include "Kivro/Kit/AppLook.h"

#include "Kivro/Kit/AppStyle.h"
#include "Kivro/Kit/Palette.h"

#include <QApplication>
#include <QColorDialog>
#include <QIcon>
#include <QStringList>
#include <QToolTip>

#include <algorithm>
#include <vector>

namespace kivro::AppLook {

QPalette palette() {
    // Dark enough that every rarity chip on a Settings card reads at 4.5:1 or better.
    const QColor window(0x12, 0x13, 0x15);
    const QColor field(0x0C, 0x0D, 0x0F), button(0x33, 0x35, 0x3A);
    QPalette pal;
    const struct {
        QPalette::ColorRole role;
        QColor color;
    } roles[] = {
        {QPalette::Window, window},
        {QPalette::WindowText, Palette::text()},
        {QPalette::Base, field},
        {QPalette::AlternateBase, window.lighter(115)},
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
    // Disabled text is quieter than text yet still reads; a disabled button sinks towards the
    // window, so its title does too.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        pal.setColor(QPalette::Disabled, role, Palette::textSecondary());
    pal.setColor(QPalette::Disabled, QPalette::Button, QColor(0x26, 0x28, 0x2C));
    pal.setColor(QPalette::Disabled, QPalette::Highlight, button);
    return pal;
}

QPalette menuPalette() {
    QPalette pal = palette();
    const QColor ground(0x21, 0x22, 0x26);
    pal.setColor(QPalette::Window, ground);
    pal.setColor(QPalette::Base, ground);
    pal.setColor(QPalette::Highlight, QColor(0x3A, 0x3C, 0x42));
    pal.setColor(QPalette::HighlightedText, Palette::text());
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        pal.setColor(QPalette::Disabled, role, Palette::textSecondary());
    // No etched shadow under disabled items.
    pal.setColor(QPalette::Disabled, QPalette::Light, Qt::transparent);
    return pal;
}

void useIconTheme() {
    QStringList paths = QIcon::themeSearchPaths();
    const bool onDisk =
        std::any_of(paths.begin(), paths.end(), [](const QString& p) { return !p.startsWith(':'); });
    if (!onDisk) {
        QString dirs = qEnvironmentVariable("XDG_DATA_DIRS");
        if (dirs.isEmpty())
            dirs = QStringLiteral("/usr/local/share:/usr/share");
        for (const QString& dir : dirs.split(':', Qt::SkipEmptyParts))
            paths << dir + QStringLiteral("/icons");
        QIcon::setThemeSearchPaths(paths);
    }
    if (QIcon::themeName().isEmpty())
        QIcon::setThemeName(QStringLiteral("Adwaita"));
    if (QIcon::fallbackThemeName().isEmpty() || QIcon::fallbackThemeName() == QLatin1String("hicolor"))
        QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
}

void apply() {
    useIconTheme();
    // The desktop's own file and colour dialogs would show in its colours, not these.
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    QApplication::setStyle(new AppStyle);
    QApplication::setPalette(palette());
    QApplication::setPalette(menuPalette(), "QMenu");
    // Tooltips keep a palette of their own, the desktop's yellow unless told.
    QToolTip::setPalette(palette());
}

} // namespace kivro::AppLook

namespace kivro::AppLook {

QColor unusedSwatch() {
    return QColor(0x26, 0x28, 0x2C);
}

QColor pickColour(const QColor& initial, QWidget* parent, const QString& title) {
    // The toolkit keeps the custom swatches for every Qt program of the user, white where unused:
    // dark only while this dialog shows them, white again after.
    const QColor unused(Qt::white);
    std::vector<int> darkened;
    for (int i = 0; i < QColorDialog::customCount(); ++i)
        if (QColorDialog::customColor(i) == unused) {
            QColorDialog::setCustomColor(i, unusedSwatch());
            darkened.push_back(i);
        }
    const QColor picked = QColorDialog::getColor(initial, parent, title);
    for (int i : darkened)
        if (QColorDialog::customColor(i) == unusedSwatch())
            QColorDialog::setCustomColor(i, unused);
    return picked;
}

} // namespace kivro::AppLook
