#pragma once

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
LockEvents& lockEvents();
void setLockEvents(std::unique_ptr<LockEvents> lock);
} // namespace Platform

} // namespace kivro
