#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QProcessEnvironment>

#include <initializer_list>
#include <iterator>

namespace kivro::test {

// A Qt app started with this is a native Wayland client of the session, on the accessibility bus.
inline QProcessEnvironment nativeWaylandEnvironment() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "wayland");
    env.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    return env;
}

// A keyboard on the Wayland seat, through mutter's remote desktop service: what it types goes to
// the native window in front, as a user's keys do.
class SeatKeyboard {
public:
    SeatKeyboard() {
        const QDBusReply<QDBusObjectPath> session =
            QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
                kService, "/org/gnome/Mutter/RemoteDesktop", kService, "CreateSession"));
        if (!session.isValid())
            return;
        m_path = session.value().path();
        m_ok = call("Start", {}).type() == QDBusMessage::ReplyMessage;
    }
    ~SeatKeyboard() {
        if (m_ok)
            call("Stop", {});
    }
    bool ok() const { return m_ok; }
    void tap(uint keysym) { press({keysym}); }
    // Holds the keys down in turn, then lets them go in reverse: a chord.
    void press(std::initializer_list<uint> keysyms) {
        for (uint keysym : keysyms)
            call("NotifyKeyboardKeysym", {keysym, true});
        for (auto it = std::rbegin(keysyms); it != std::rend(keysyms); ++it)
            call("NotifyKeyboardKeysym", {*it, false});
    }

private:
    static constexpr const char* kService = "org.gnome.Mutter.RemoteDesktop";
    QDBusMessage call(const QString& method, const QVariantList& arguments) {
        QDBusMessage message = QDBusMessage::createMethodCall(
            kService, m_path, "org.gnome.Mutter.RemoteDesktop.Session", method);
        message.setArguments(arguments);
        return QDBusConnection::sessionBus().call(message);
    }
    QString m_path;
    bool m_ok = false;
};

} // namespace kivro::test
