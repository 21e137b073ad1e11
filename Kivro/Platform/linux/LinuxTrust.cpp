#include "Kivro/Platform/linux/LinuxTrust.h"

#include "Kivro/Platform/linux/X11Connection.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>

namespace kivro {

namespace {
constexpr int kTimeoutMs = 1000;
}

bool LinuxTrust::isAccessibilityTrusted() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    auto address =
        QDBusMessage::createMethodCall("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress");
    QDBusReply<QString> addressReply = bus.call(address, QDBus::Block, kTimeoutMs);
    if (!addressReply.isValid() || addressReply.value().isEmpty())
        return false;
    auto get = QDBusMessage::createMethodCall("org.a11y.Bus", "/org/a11y/bus",
                                              "org.freedesktop.DBus.Properties", "Get");
    get << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled");
    QDBusReply<QDBusVariant> enabled = bus.call(get, QDBus::Block, kTimeoutMs);
    return enabled.isValid() && enabled.value().variant().toBool();
}

bool LinuxTrust::requestAccessibility() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    auto set = QDBusMessage::createMethodCall("org.a11y.Bus", "/org/a11y/bus",
                                              "org.freedesktop.DBus.Properties", "Set");
    set << QStringLiteral("org.a11y.Status") << QStringLiteral("IsEnabled")
        << QVariant::fromValue(QDBusVariant(true));
    QDBusMessage answer = bus.call(set, QDBus::Block, kTimeoutMs);
    return answer.type() == QDBusMessage::ReplyMessage && isAccessibilityTrusted();
}

bool LinuxTrust::canMonitorInput() {
    X11Connection* x = X11Connection::shared();
    return x && x->hasXInput2();
}

namespace Platform::backend {
template <> std::unique_ptr<Trust> make<Trust>() {
    return std::make_unique<LinuxTrust>();
}
} // namespace Platform::backend

} // namespace kivro
