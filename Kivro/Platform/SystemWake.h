#pragma once

#include "Kivro/Platform/Service.h"

#include <QObject>

#include <memory>

namespace kivro {

// Tells when the computer has woken from sleep. Timers count monotonic time, which stands still while
// the computer sleeps, so whatever fell due meanwhile is caught up on this signal.
class SystemWake : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~SystemWake() override = default;

    // Starts listening; false when the system offers no wake signal (then `woke` never comes).
    virtual bool start() = 0;

signals:
    void woke();
};

namespace Platform {
// The process's wake signal: logind's PrepareForSleep(false) on the system bus.
template <> std::unique_ptr<SystemWake> backend::make<SystemWake>();
inline SystemWake& systemWake() {
    return service<SystemWake>();
}
// Replaces it (tests; call before anything has used it).
inline void setSystemWake(std::unique_ptr<SystemWake> wake) {
    setService(std::move(wake));
}
} // namespace Platform

} // namespace kivro
