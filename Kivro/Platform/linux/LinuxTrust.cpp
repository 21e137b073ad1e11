#include "Kivro/Platform/linux/LinuxTrust.h"

#include "Kivro/Platform/linux/DBusCalls.h"
#include "Kivro/Platform/linux/X11Connection.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QThread>

namespace kivro {

namespace {
constexpr int kTimeoutMs = 1000;
const QString kLauncher = QStringLiteral("org.a11y.Bus");
const QString kPath = QStringLiteral("/org/a11y/bus");
const QString kStatus = QStringLiteral("org.a11y.Status");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

QDBusMessage addressCall() {
    return QDBusMessage::createMethodCall(kLauncher, kPath, kLauncher, QStringLiteral("GetAddress"));
}

QDBusMessage enabledCall() {
    auto get = QDBusMessage::createMethodCall(kLauncher, kPath, kProperties, QStringLiteral("Get"));
    get << kStatus << QStringLiteral("IsEnabled");
    return get;
}
} // namespace

LinuxTrust::LinuxTrust(const QDBusConnection& bus) : m_bus(bus) {
    // Made wherever the first caller is; it follows the bus on the GUI thread.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        if (thread() != app->thread())
            moveToThread(app->thread());
        QMetaObject::invokeMethod(this, &LinuxTrust::follow, Qt::QueuedConnection);
    }
}

void LinuxTrust::follow() {
    if (!m_bus.isConnected())
        return;
    m_bus.connect(kLauncher, kPath, kProperties, QStringLiteral("PropertiesChanged"), this,
                  SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
    auto* launcher =
        new QDBusServiceWatcher(kLauncher, m_bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(launcher, &QDBusServiceWatcher::serviceRegistered, this, &LinuxTrust::ask);
    connect(launcher, &QDBusServiceWatcher::serviceUnregistered, this, [this] { heard(false); });
    ask();
}

void LinuxTrust::ask() {
    // The launcher is started when it isn't running, as any toolkit with accessibility does.
    dbus::send(
        m_bus, addressCall(), this,
        [this](const QDBusMessage& address) {
            if (!dbus::isReply(address) || address.arguments().value(0).toString().isEmpty()) {
                heard(false);
                return;
            }
            dbus::send(
                m_bus, enabledCall(), this,
                [this](const QDBusMessage& enabled) {
                    heard(dbus::isReply(enabled) &&
                          enabled.arguments().value(0).value<QDBusVariant>().variant().toBool());
                },
                kTimeoutMs, dbus::Start::ifNeeded);
        },
        kTimeoutMs, dbus::Start::ifNeeded);
}

void LinuxTrust::propertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList&) {
    if (interface != kStatus)
        return;
    if (auto it = changed.find(QStringLiteral("IsEnabled")); it != changed.end())
        heard(it->toBool());
}

void LinuxTrust::heard(bool on) {
    if (m_on == on)
        return;
    m_on = on;
    emit accessibilityChanged(on);
}

bool LinuxTrust::isAccessibilityTrusted() {
    // Asked on a worker: its own connection, so the wait shares nothing with the GUI thread's.
    if (!m_bus.isConnected())
        return false;
    QDBusReply<QString> address = m_bus.call(addressCall(), QDBus::Block, kTimeoutMs);
    if (!address.isValid() || address.value().isEmpty())
        return false;
    QDBusReply<QDBusVariant> enabled = m_bus.call(enabledCall(), QDBus::Block, kTimeoutMs);
    return enabled.isValid() && enabled.value().variant().toBool();
}

bool LinuxTrust::requestAccessibility() {
    if (!m_bus.isConnected())
        return false;
    auto set = QDBusMessage::createMethodCall(kLauncher, kPath, kProperties, QStringLiteral("Set"));
    set << kStatus << QStringLiteral("IsEnabled") << QVariant::fromValue(QDBusVariant(true));
    // A launcher that tells no change is asked again once the switch is set.
    dbus::send(
        m_bus, set, this, [this](const QDBusMessage&) { ask(); }, kTimeoutMs, dbus::Start::ifNeeded);
    return true;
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
