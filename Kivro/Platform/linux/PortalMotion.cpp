#include "Kivro/Platform/linux/PortalMotion.h"

#include "Kivro/Platform/linux/DBusCalls.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusServiceWatcher>

namespace kivro {

namespace {
const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kSettings = QStringLiteral("org.freedesktop.portal.Settings");
const QString kGroup = QStringLiteral("org.gnome.desktop.interface");
const QString kKey = QStringLiteral("enable-animations");

// The portal wraps the value in one or two variants depending on its version.
QVariant unwrap(QVariant value) {
    for (int i = 0; i < 3 && value.metaType() == QMetaType::fromType<QDBusVariant>(); ++i)
        value = value.value<QDBusVariant>().variant();
    return value;
}
} // namespace

PortalMotion::PortalMotion(QDBusConnection bus) : m_bus(std::move(bus)) {
    if (!m_bus.isConnected())
        return;
    // The portal is read only while it runs: asking it to start would bring up its back ends and
    // their services for one setting.
    m_bus.connect(QString(), kPath, kSettings, QStringLiteral("SettingChanged"), this,
                  SLOT(settingChanged(QDBusMessage)));
    auto* watcher = new QDBusServiceWatcher(kService, m_bus, QDBusServiceWatcher::WatchForRegistration, this);
    connect(watcher, &QDBusServiceWatcher::serviceRegistered, this, &PortalMotion::read);
    dbus::hasOwner(m_bus, kService, this, [this](bool running) {
        if (running)
            read();
    });
}

void PortalMotion::read() {
    auto call = QDBusMessage::createMethodCall(kService, kPath, kSettings, QStringLiteral("Read"));
    call << kGroup << kKey;
    dbus::send(m_bus, call, this, [this](const QDBusMessage& reply) {
        if (!dbus::isReply(reply) || reply.arguments().isEmpty())
            return;
        const QVariant value = unwrap(reply.arguments().first());
        if (value.metaType() == QMetaType::fromType<bool>())
            set(!value.toBool());
    });
}

void PortalMotion::settingChanged(const QDBusMessage& message) {
    const QVariantList args = message.arguments();
    if (args.size() < 3 || args[0].toString() != kGroup || args[1].toString() != kKey)
        return;
    const QVariant inner = unwrap(args[2]);
    if (inner.metaType() == QMetaType::fromType<bool>())
        set(!inner.toBool());
}

void PortalMotion::set(bool reduce) {
    if (reduce == m_reduce)
        return;
    m_reduce = reduce;
    emit changed();
}

namespace Platform::backend {
template <> std::unique_ptr<Motion> make<Motion>() {
    return std::make_unique<PortalMotion>(QDBusConnection::sessionBus());
}
} // namespace Platform::backend

} // namespace kivro
