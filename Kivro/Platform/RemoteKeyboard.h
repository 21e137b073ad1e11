#pragma once

#include "Kivro/Platform/KeySender.h"
#include "Kivro/Platform/Service.h"

#include <QString>

#include <functional>
#include <memory>

namespace kivro {

// Key presses through the desktop's remote-control service: in a Wayland session the one way an app
// may type into another app. The desktop asks the user once; the answer is kept for later starts.
// Answers arrive later on the GUI thread, never inside the call.
class RemoteKeyboard {
public:
    // Why the keyboard is usable or not: the desktop has no such service, the user said no, or the
    // desktop failed to start it.
    enum class Access { ready, missing, refused, failed };

    virtual ~RemoteKeyboard() = default;

    // Makes the keyboard ready, asking the desktop (and through it the user) the first time.
    virtual void open(std::function<void(Access)> done) = 0;
    // Presses the modifiers, taps the key and lets go; `done` once the desktop took them all, false
    // when the keyboard is not open or the desktop turned a key down.
    virtual void send(unsigned modifiers, KeySender::Key key, std::function<void(bool sent)> done) = 0;

    // Why text could not be typed, for `access`: one sentence for the user.
    static QString whyNot(Access access);
};

namespace Platform {
template <> std::unique_ptr<RemoteKeyboard> backend::make<RemoteKeyboard>();
inline RemoteKeyboard& remoteKeyboard() {
    return service<RemoteKeyboard>();
}
inline void setRemoteKeyboard(std::unique_ptr<RemoteKeyboard> keyboard) {
    setService(std::move(keyboard));
}
} // namespace Platform

} // namespace kivro
