#pragma once

#include "Kivro/Platform/Service.h"

#include <QList>
#include <QObject>
#include <QRect>

#include <cstdint>
#include <memory>
#include <optional>

namespace kivro {

// One display as the notch needs it. Rectangles are global, top-left origin, in Qt's
// device-independent pixels.
struct ScreenInfo {
    // Stable for the life of the process; absent for a display that cannot be told apart.
    std::optional<std::uint32_t> id;
    QRect geometry;
    // The display minus panels and docks.
    QRect availableGeometry;

    bool operator==(const ScreenInfo&) const = default;
};

class Screens : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Every display, the primary one first.
    virtual QList<ScreenInfo> screens() const = 0;
    // The display the desktop treats as the main one, if any.
    virtual std::optional<ScreenInfo> mainScreen() const = 0;

signals:
    // A display was added or removed, or one changed its size, position or panels.
    void changed();
};

namespace Platform {
template <> std::unique_ptr<Screens> backend::make<Screens>();
inline Screens& screens() {
    return service<Screens>();
}
inline void setScreens(std::unique_ptr<Screens> screens) {
    setService(std::move(screens));
}
} // namespace Platform

} // namespace kivro
