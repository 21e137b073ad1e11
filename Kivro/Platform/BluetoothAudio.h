#pragma once

#include "Kivro/Platform/Service.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace kivro {

// Bluetooth devices connecting, and their battery levels. GUI thread only.
class BluetoothAudio : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~BluetoothAudio() override = default;

    // Starts or stops hearing connections; `connected` comes only while watching.
    virtual void setWatching(bool on) = 0;
    virtual bool watching() const = 0;
    // The device's battery level in percent, or none when it reports none, given to `done` later
    // on `context`'s thread (never once `context` is gone).
    virtual void battery(const QString& device, QObject* context,
                         std::function<void(std::optional<int>)> done) = 0;

signals:
    // `device` names it for battery(); `deviceClass` is its class of device, when it has one;
    // `alias` and `name` may be empty.
    void connected(const QString& device, std::optional<std::uint32_t> deviceClass, const QString& alias,
                   const QString& name);
};

namespace Platform {
// BlueZ on the system bus.
template <> std::unique_ptr<BluetoothAudio> backend::make<BluetoothAudio>();
inline BluetoothAudio& bluetoothAudio() {
    return service<BluetoothAudio>();
}
inline void setBluetoothAudio(std::unique_ptr<BluetoothAudio> bluetooth) {
    setService(std::move(bluetooth));
}
} // namespace Platform

} // namespace kivro
