#include "Kivro/Platform/linux/SessionIdleMonitor.h"

#include "Kivro/Platform/DesktopSession.h"
#include "Kivro/Platform/linux/XScreenSaverIdle.h"

#include "Kivro/Platform/linux/DBusCalls.h"

#include <QCoreApplication>
#include <QDBusMessage>

namespace kivro {

namespace {
constexpr int kTimeoutMs = 2000;

// Milliseconds from a reply of one number, or nothing when it is an error.
std::optional<double> millis(const QDBusMessage& reply) {
    if (!dbus::isReply(reply) || reply.arguments().isEmpty())
        return std::nullopt;
    bool ok = false;
    const qulonglong value = reply.arguments().first().toULongLong(&ok);
    return ok ? std::optional<double>(static_cast<double>(value) / 1000.0) : std::nullopt;
}
} // namespace

SessionIdleMonitor::SessionIdleMonitor(QDBusConnection bus) : m_bus(std::move(bus)) {
    // Made perhaps on the capture's thread: the answers come on the GUI thread's loop.
    if (auto* app = QCoreApplication::instance(); app && thread() != app->thread())
        moveToThread(app->thread());
}

std::optional<double> SessionIdleMonitor::secondsSinceLastInput() {
    if (m_bus.isConnected() && !m_asking.exchange(true))
        QMetaObject::invokeMethod(this, &SessionIdleMonitor::ask, Qt::QueuedConnection);
    return m_seconds.load();
}

void SessionIdleMonitor::ask() {
    const auto call =
        QDBusMessage::createMethodCall("org.gnome.Mutter.IdleMonitor", "/org/gnome/Mutter/IdleMonitor/Core",
                                       "org.gnome.Mutter.IdleMonitor", "GetIdletime");
    dbus::send(
        m_bus, call, this,
        [this](const QDBusMessage& reply) {
            if (const auto seconds = millis(reply))
                answered(*seconds);
            else
                askScreenSaver();
        },
        kTimeoutMs);
}

void SessionIdleMonitor::askScreenSaver() {
    // KDE answers this one in an X11 session only; in its Wayland session it says "not supported".
    const auto call =
        QDBusMessage::createMethodCall("org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                                       "org.freedesktop.ScreenSaver", "GetSessionIdleTime");
    dbus::send(
        m_bus, call, this, [this](const QDBusMessage& reply) { answered(millis(reply).value_or(0.0)); },
        kTimeoutMs);
}

void SessionIdleMonitor::answered(double seconds) {
    m_seconds = seconds;
    m_asking = false;
}

namespace Platform::backend {
template <> std::unique_ptr<InputIdle> make<InputIdle>() {
    if (DesktopSession::isWayland())
        return std::make_unique<SessionIdleMonitor>();
    return std::make_unique<XScreenSaverIdle>();
}
} // namespace Platform::backend

} // namespace kivro
