#pragma once

#include "Kivro/Platform/Service.h"

#include <QObject>

#include <memory>
#include <set>

namespace kivro {

// The keyboard's volume and brightness keys taken for the whole desktop, and the Caps Lock state.
// Key codes: 0 volume up, 1 volume down, 7 mute, 2 brightness up, 3 brightness down.
class MediaKeys : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Takes the keys in `codes`, plain and with Shift+Alt, whatever the Caps Lock and Num Lock
    // state, and lets go of every other; gives the codes held afterwards. A key another program
    // holds stays with it and is left out.
    virtual std::set<int> grab(const std::set<int>& codes) = 0;
    // Whether Caps Lock is on now.
    virtual bool capsLock() = 0;
    // Reports Caps Lock changes as capsLockChanged while `on`.
    virtual void watchCapsLock(bool on) = 0;

signals:
    // A press of a held key, repeats included; `fine` while Shift and Alt are both down.
    void pressed(int code, bool fine);
    void released(int code);
    void capsLockChanged(bool on);
};

namespace Platform {
template <> std::unique_ptr<MediaKeys> backend::make<MediaKeys>();
inline MediaKeys& mediaKeys() {
    return service<MediaKeys>();
}
inline void setMediaKeys(std::unique_ptr<MediaKeys> keys) {
    setService(std::move(keys));
}
} // namespace Platform

} // namespace kivro
