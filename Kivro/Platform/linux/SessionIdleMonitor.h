#pragma once

#include "Kivro/Platform/InputIdle.h"

#include <QDBusConnection>

namespace kivro {

// The idle time the desktop itself keeps, for a Wayland session, where the X display sees only
// input to X11 windows: GNOME's idle monitor, else the screen saver service. A desktop with
// neither counts as never idle, so nothing that waits for the user to leave acts on a guess.
class SessionIdleMonitor final : public InputIdle {
public:
    explicit SessionIdleMonitor(QDBusConnection bus = QDBusConnection::sessionBus());

    std::optional<double> secondsSinceLastInput() override;

private:
    QDBusConnection m_bus;
};

} // namespace kivro
