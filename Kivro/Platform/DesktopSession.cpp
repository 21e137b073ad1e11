#include "Kivro/Platform/DesktopSession.h"

#include <QByteArray>
#include <QtGlobal>

namespace kivro {

SessionKind DesktopSession::kindFrom(std::string_view sessionType, std::string_view waylandDisplay) {
    if (sessionType == "wayland")
        return SessionKind::wayland;
    if (sessionType == "x11")
        return SessionKind::x11;
    // "tty" or nothing: a session started by hand, told apart by its display.
    return waylandDisplay.empty() ? SessionKind::x11 : SessionKind::wayland;
}

SessionKind DesktopSession::current() {
    const QByteArray type = qgetenv("XDG_SESSION_TYPE").trimmed().toLower();
    const QByteArray display = qgetenv("WAYLAND_DISPLAY");
    return kindFrom(std::string_view(type.constData(), static_cast<size_t>(type.size())),
                    std::string_view(display.constData(), static_cast<size_t>(display.size())));
}

void DesktopSession::preferX11Platform() {
    if (current() != SessionKind::wayland)
        return;
    // Desktops often set "wayland;xcb" for every Qt app; a test's "offscreen" is kept.
    const QByteArray asked = qgetenv("QT_QPA_PLATFORM");
    if (asked.isEmpty() || asked.contains("wayland"))
        qputenv("QT_QPA_PLATFORM", "xcb");
}

} // namespace kivro
