#pragma once

#include "Kivro/Platform/Service.h"

#include <QObject>

#include <memory>

namespace kivro {

// Tells when the session's screen locks and unlocks. Duplicate notices may come (several
// services report the same lock); listeners absorb them. GUI thread only.
class LockEvents : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~LockEvents() override = default;

    // Starts listening; false when no lock service can be heard.
    virtual bool start() = 0;

signals:
    void lockChanged(bool locked);
};

namespace Platform {
// The screen savers' ActiveChanged and logind's LockedHint.
template <> std::unique_ptr<LockEvents> backend::make<LockEvents>();
inline LockEvents& lockEvents() {
    return service<LockEvents>();
}
inline void setLockEvents(std::unique_ptr<LockEvents> lock) {
    setService(std::move(lock));
}
} // namespace Platform

} // namespace kivro
