#include "Kivro/Platform/fake/FakeScreens.h"

namespace kivro {

FakeScreens::FakeScreens(QList<ScreenInfo> screens, std::optional<ScreenInfo> main)
    : m_screens(std::move(screens)), m_main(std::move(main)) {
    if (!m_main && !m_screens.isEmpty())
        m_main = m_screens.first();
}

void FakeScreens::setScreens(QList<ScreenInfo> screens, std::optional<ScreenInfo> main) {
    m_screens = std::move(screens);
    m_main = std::move(main);
    emit changed();
}

} // namespace kivro
