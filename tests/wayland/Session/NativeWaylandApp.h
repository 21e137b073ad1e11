#pragma once

#include <QProcessEnvironment>

namespace kivro::test {

// A Qt app started with this is a native Wayland client of the session, on the accessibility bus.
inline QProcessEnvironment nativeWaylandEnvironment() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "wayland");
    env.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    return env;
}

} // namespace kivro::test
