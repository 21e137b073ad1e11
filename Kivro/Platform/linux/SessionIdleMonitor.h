#pragma once

#include "Kivro/Platform/InputIdle.h"

#include <QDBusConnection>
#include <QObject>

#include <atomic>

namespace kivro {

// The idle time the desktop itself keeps, for a Wayland session, where the X display sees only
// input to X11 windows: GNOME's idle monitor, else the screen saver service. A desktop with
// neither counts as never idle, so nothing that waits for the user to leave acts on a guess.
// Each ask gives the desktop's last answer and sends the next question (on the GUI thread's loop):
// nothing waits for the desktop, and no service is started for it. Safe to ask from any thread.
class SessionIdleMonitor final : public QObject, public InputIdle {
    Q_OBJECT
public:
    explicit SessionIdleMonitor(QDBusConnection bus = QDBusConnection::sessionBus());

    std::optional<double> secondsSinceLastInput() override;

private:
    void ask();
    void askScreenSaver();
    void answered(double seconds);

    QDBusConnection m_bus;
    std::atomic<bool> m_asking = false;
    std::atomic<double> m_seconds = 0.0;
};

} // namespace kivro
