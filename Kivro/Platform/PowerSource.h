#pragma once

#include "Kivro/Platform/Service.h"
#include "KivroCore/Mascot/BatteryState.h"

#include <QObject>

#include <memory>
#include <optional>

namespace kivro {

// The machine's battery: its charge and whether mains power is connected.
class PowerSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Nothing when the machine has no battery or nothing can be read.
    virtual std::optional<BatteryState> read() = 0;
    // Starts reporting changes; false when changes cannot be heard (no bus to hear them on).
    virtual bool watch() = 0;

signals:
    // The battery or the power supply changed; at most once per event-loop turn.
    void changed();
};

namespace Platform {
template <> std::unique_ptr<PowerSource> backend::make<PowerSource>();
inline PowerSource& powerSource() {
    return service<PowerSource>();
}
inline void setPowerSource(std::unique_ptr<PowerSource> source) {
    setService(std::move(source));
}
} // namespace Platform

} // namespace kivro
