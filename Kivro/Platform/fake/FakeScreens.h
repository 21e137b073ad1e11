#pragma once

#include "Kivro/Platform/Screens.h"

namespace kivro {

// Displays a test sets; `setScreens` announces the change like a real display change.
class FakeScreens final : public Screens {
    Q_OBJECT
public:
    explicit FakeScreens(QList<ScreenInfo> screens = {}, std::optional<ScreenInfo> main = std::nullopt);

    QList<ScreenInfo> screens() const override { return m_screens; }
    std::optional<ScreenInfo> mainScreen() const override { return m_main; }

    void setScreens(QList<ScreenInfo> screens, std::optional<ScreenInfo> main);

private:
    QList<ScreenInfo> m_screens;
    std::optional<ScreenInfo> m_main;
};

} // namespace kivro
