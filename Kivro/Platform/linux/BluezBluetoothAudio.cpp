#include "Kivro/Platform/linux/BluezBluetoothAudio.h"

#include <QDBusVariant>
#include <QLoggingCategory>

namespace kivro {

namespace {
Q_LOGGING_CATEGORY(lcBluetooth, "com.nelu.kivro.bluetooth")

constexpr int kCallTimeoutMs = 2000;
const QString kBluez = QStringLiteral("org.bluez");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
const QString kDevice = QStringLiteral("org.bluez.Device1");
} // namespace

BluezBluetoothAudio::BluezBluetoothAudio(QDBusConnection bus) : m_bus(std::move(bus)) {}

void BluezBluetoothAudio::setWatching(bool on) {
    if (on == m_watching)
        return;
    const char* slot = SLOT(onProperties(QString, QVariantMap, QStringList, QDBusMessage));
    if (on) {
        if (!m_bus.isConnected() ||
            !m_bus.connect(kBluez, QString(), kProperties, QStringLiteral("PropertiesChanged"), this, slot)) {
            qCInfo(lcBluetooth) << "no system bus; headphone connections are not heard";
            return;
        }
    } else {
        m_bus.disconnect(kBluez, QString(), kProperties, QStringLiteral("PropertiesChanged"), this, slot);
    }
    m_watching = on;
}

std::optional<QVariant> BluezBluetoothAudio::property(const QString& device, const QString& interface,
                                                      const QString& name) {
    QDBusMessage call = QDBusMessage::createMethodCall(kBluez, device, kProperties, QStringLiteral("Get"));
    call << interface << name;
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    return reply.arguments().first().value<QDBusVariant>().variant();
}

std::optional<int> BluezBluetoothAudio::battery(const QString& device) {
    const auto value = property(device, QStringLiteral("org.bluez.Battery1"), QStringLiteral("Percentage"));
    // BlueZ sends a byte; anything else is not a level.
    if (!value || value->metaType().id() != QMetaType::UChar)
        return std::nullopt;
    return static_cast<int>(value->value<uchar>());
}

void BluezBluetoothAudio::onProperties(const QString& interface, const QVariantMap& changed,
                                       const QStringList&, const QDBusMessage& message) {
    if (interface != kDevice)
        return;
    const auto state = changed.constFind(QStringLiteral("Connected"));
    if (state == changed.constEnd() || state->metaType().id() != QMetaType::Bool || !state->toBool())
        return;
    const QString device = message.path();
    std::optional<std::uint32_t> deviceClass;
    if (const auto value = property(device, kDevice, QStringLiteral("Class"));
        value && value->metaType().id() == QMetaType::UInt)
        deviceClass = value->toUInt();
    auto text = [&](const QString& name) {
        const auto value = property(device, kDevice, name);
        return value && value->metaType().id() == QMetaType::QString ? value->toString() : QString();
    };
    emit connected(device, deviceClass, text(QStringLiteral("Alias")), text(QStringLiteral("Name")));
}

namespace Platform::backend {
template <> std::unique_ptr<BluetoothAudio> make<BluetoothAudio>() {
    return std::make_unique<BluezBluetoothAudio>();
}
} // namespace Platform::backend

} // namespace kivro
