#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>

#include <initializer_list>
#include <iterator>

namespace kivro::test {

// Keys and the pointer of the Wayland seat, through mutter's remote desktop service: what they do
// reaches the native window in front or under the pointer, as a user's hands do.
class SeatInput {
public:
    SeatInput() {
        const QDBusReply<QDBusObjectPath> session =
            QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
                kService, "/org/gnome/Mutter/RemoteDesktop", kService, "CreateSession"));
        if (!session.isValid())
            return;
        m_path = session.value().path();
        m_ok = call("Start", {}).type() == QDBusMessage::ReplyMessage;
    }
    ~SeatInput() {
        if (m_ok)
            call("Stop", {});
    }
    SeatInput(const SeatInput&) = delete;
    SeatInput& operator=(const SeatInput&) = delete;

    bool ok() const { return m_ok; }
    void tap(uint keysym) { press({keysym}); }
    // Holds the keys down in turn, then lets them go in reverse: a chord.
    void press(std::initializer_list<uint> keysyms) {
        for (uint keysym : keysyms)
            call("NotifyKeyboardKeysym", {keysym, true});
        for (auto it = std::rbegin(keysyms); it != std::rend(keysyms); ++it)
            call("NotifyKeyboardKeysym", {*it, false});
    }
    // The pointer to (x, y) in the screen's pixels. The seat moves only by offsets, which it takes
    // as given (no acceleration): first far up and left, where the screen's corner stops it.
    bool moveTo(int x, int y) {
        return call("NotifyPointerMotionRelative", {-100000.0, -100000.0}).type() ==
                   QDBusMessage::ReplyMessage &&
               call("NotifyPointerMotionRelative", {double(x), double(y)}).type() ==
                   QDBusMessage::ReplyMessage;
    }
    // The kernel's BTN_LEFT and BTN_RIGHT.
    static constexpr int kLeftButton = 0x110, kRightButton = 0x111;
    bool click(int x, int y, int button = kLeftButton) { return moveTo(x, y) && clickHere(button); }
    // A click where the pointer is.
    bool clickHere(int button = kLeftButton) {
        return call("NotifyPointerButton", {button, true}).type() == QDBusMessage::ReplyMessage &&
               call("NotifyPointerButton", {button, false}).type() == QDBusMessage::ReplyMessage;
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
