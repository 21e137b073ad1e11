#pragma once

#include "Kivro/Platform/Screens.h"

#include <QHash>
#include <QString>

class QScreen;

namespace kivro {

// The displays Qt knows. A display's id is handed out once per connector name ("DP-1"), so it
// survives the display being unplugged and plugged in again.
class QtScreens final : public Screens {
    Q_OBJECT
public:
    QtScreens();

    QList<ScreenInfo> screens() const override;
    std::optional<ScreenInfo> mainScreen() const override;

private:
    ScreenInfo info(QScreen* screen) const;
    void watch(QScreen* screen);

    mutable QHash<QString, std::uint32_t> m_ids;
};

} // namespace kivro
