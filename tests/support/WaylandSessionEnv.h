#pragma once

// For as long as it lives, the process environment names a Wayland session, as GNOME's and KDE's
// do; what was there before is put back afterwards.
#include <QByteArray>
#include <QtGlobal>

#include <optional>

namespace kivro::test {

class WaylandSessionEnv final {
public:
    WaylandSessionEnv() : m_type(saved("XDG_SESSION_TYPE")), m_display(saved("WAYLAND_DISPLAY")) {
        qputenv("XDG_SESSION_TYPE", "wayland");
        qputenv("WAYLAND_DISPLAY", "wayland-0");
    }
    ~WaylandSessionEnv() {
        restore("XDG_SESSION_TYPE", m_type);
        restore("WAYLAND_DISPLAY", m_display);
    }
    WaylandSessionEnv(const WaylandSessionEnv&) = delete;
    WaylandSessionEnv& operator=(const WaylandSessionEnv&) = delete;

private:
    static std::optional<QByteArray> saved(const char* name) {
        if (!qEnvironmentVariableIsSet(name))
            return std::nullopt;
        return qgetenv(name);
    }
    static void restore(const char* name, const std::optional<QByteArray>& value) {
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }
    std::optional<QByteArray> m_type;
    std::optional<QByteArray> m_display;
};

} // namespace kivro::test
