#include "Kivro/Platform/linux/PortalMotion.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusReply>

namespace kivro {

namespace {
const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kSettings = QStringLiteral("org.freedesktop.portal.Settings");
const QString kGroup = QStringLiteral("org.gnome.desktop.interface");
const QString kKey = QStringLiteral("enable-animations");
constexpr int kTimeoutMs = 500;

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
    auto read = QDBusMessage::createMethodCall(kService, kPath, kSettings, QStringLiteral("Read"));
    read << kGroup << kKey;
    const QDBusMessage reply = m_bus.call(read, QDBus::Block, kTimeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
        const QVariant value = unwrap(reply.arguments().first());
        if (value.metaType() == QMetaType::fromType<bool>())
            m_reduce = !value.toBool();
    }
    m_bus.connect(kService, kPath, kSettings, QStringLiteral("SettingChanged"), this,
                  SLOT(settingChanged(QString, QString, QDBusVariant)));
}

void PortalMotion::settingChanged(const QString& group, const QString& key, const QDBusVariant& value) {
    if (group != kGroup || key != kKey)
        return;
    const QVariant inner = unwrap(value.variant());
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
