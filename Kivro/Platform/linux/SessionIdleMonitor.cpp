#include "Kivro/Platform/linux/SessionIdleMonitor.h"

#include "Kivro/Platform/DesktopSession.h"
#include "Kivro/Platform/linux/XScreenSaverIdle.h"

#include <QDBusMessage>
#include <QDBusReply>

namespace kivro {

namespace {
constexpr int kTimeoutMs = 500;

// Milliseconds from one method without arguments, or nothing when nobody answers it.
template <typename Millis>
std::optional<double> askMillis(QDBusConnection& bus, const char* service, const char* path,
                                const char* interface, const char* method) {
    const QDBusReply<Millis> reply =
        bus.call(QDBusMessage::createMethodCall(service, path, interface, method), QDBus::Block, kTimeoutMs);
    if (!reply.isValid())
        return std::nullopt;
    return static_cast<double>(reply.value()) / 1000.0;
}
} // namespace

SessionIdleMonitor::SessionIdleMonitor(QDBusConnection bus) : m_bus(std::move(bus)) {}

std::optional<double> SessionIdleMonitor::secondsSinceLastInput() {
    if (m_bus.isConnected()) {
        if (auto seconds = askMillis<qulonglong>(m_bus, "org.gnome.Mutter.IdleMonitor",
                                                 "/org/gnome/Mutter/IdleMonitor/Core",
                                                 "org.gnome.Mutter.IdleMonitor", "GetIdletime"))
            return seconds;
        // KDE answers this one in an X11 session only; in its Wayland session it says "not supported".
        if (auto seconds =
                askMillis<uint>(m_bus, "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                                "org.freedesktop.ScreenSaver", "GetSessionIdleTime"))
            return seconds;
    }
    return 0.0;
}

namespace Platform::backend {
template <> std::unique_ptr<InputIdle> make<InputIdle>() {
    if (DesktopSession::isWayland())
        return std::make_unique<SessionIdleMonitor>();
    return std::make_unique<XScreenSaverIdle>();
}
} // namespace Platform::backend

} // namespace kivro
