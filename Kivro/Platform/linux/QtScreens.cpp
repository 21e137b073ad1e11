#include "Kivro/Platform/linux/QtScreens.h"

#include <QGuiApplication>
#include <QScreen>

namespace kivro {

QtScreens::QtScreens() {
    for (QScreen* screen : QGuiApplication::screens())
        watch(screen);
    connect(qApp, &QGuiApplication::screenAdded, this, [this](QScreen* screen) {
        watch(screen);
        emit changed();
    });
    connect(qApp, &QGuiApplication::screenRemoved, this, &Screens::changed);
    connect(qApp, &QGuiApplication::primaryScreenChanged, this, &Screens::changed);
}

void QtScreens::watch(QScreen* screen) {
    connect(screen, &QScreen::geometryChanged, this, &Screens::changed);
    connect(screen, &QScreen::availableGeometryChanged, this, &Screens::changed);
}

ScreenInfo QtScreens::info(QScreen* screen) const {
    ScreenInfo out;
    const QString name = screen->name();
    if (!name.isEmpty()) {
        auto it = m_ids.find(name);
        if (it == m_ids.end())
            it = m_ids.insert(name, static_cast<std::uint32_t>(m_ids.size() + 1));
        out.id = *it;
    }
    out.geometry = screen->geometry();
    out.availableGeometry = screen->availableGeometry();
    return out;
}

QList<ScreenInfo> QtScreens::screens() const {
    QList<ScreenInfo> out;
    QScreen* primary = QGuiApplication::primaryScreen();
    if (primary)
        out.append(info(primary));
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen != primary)
            out.append(info(screen));
    }
    return out;
}

std::optional<ScreenInfo> QtScreens::mainScreen() const {
    if (QScreen* primary = QGuiApplication::primaryScreen())
        return info(primary);
    return std::nullopt;
}

namespace Platform::backend {
template <> std::unique_ptr<Screens> make<Screens>() {
    return std::make_unique<QtScreens>();
}
} // namespace Platform::backend

} // namespace kivro
