#include "Kivro/Platform/linux/BluezBluetoothAudio.h"

#include "Kivro/Platform/linux/DBusCalls.h"

#include <QDBusArgument>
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

void BluezBluetoothAudio::battery(const QString& device, QObject* context,
                                  std::function<void(std::optional<int>)> done) {
    QDBusMessage call = QDBusMessage::createMethodCall(kBluez, device, kProperties, QStringLiteral("Get"));
    call << QStringLiteral("org.bluez.Battery1") << QStringLiteral("Percentage");
    dbus::send(
        m_bus, call, context,
        [done = std::move(done)](const QDBusMessage& reply) {
            const QVariant value = dbus::isReply(reply) && !reply.arguments().isEmpty()
                                       ? reply.arguments().first().value<QDBusVariant>().variant()
                                       : QVariant();
            // BlueZ sends a byte; anything else is not a level.
            done(value.metaType().id() == QMetaType::UChar ? std::optional<int>(value.value<uchar>())
                                                           : std::nullopt);
        },
        kCallTimeoutMs);
}

void BluezBluetoothAudio::onProperties(const QString& interface, const QVariantMap& changed,
                                       const QStringList&, const QDBusMessage& message) {
    if (interface != kDevice)
        return;
    const auto state = changed.constFind(QStringLiteral("Connected"));
    if (state == changed.constEnd() || state->metaType().id() != QMetaType::Bool || !state->toBool())
        return;
    const QString device = message.path();
    QDBusMessage getAll =
        QDBusMessage::createMethodCall(message.service(), device, kProperties, QStringLiteral("GetAll"));
    getAll << kDevice;
    dbus::send(
        m_bus, getAll, this,
        [this, device](const QDBusMessage& reply) {
            const QVariantMap properties = dbus::isReply(reply) && !reply.arguments().isEmpty()
                                               ? qdbus_cast<QVariantMap>(reply.arguments().first())
                                               : QVariantMap();
            std::optional<std::uint32_t> deviceClass;
            if (const QVariant value = properties.value(QStringLiteral("Class"));
                value.metaType().id() == QMetaType::UInt)
                deviceClass = value.toUInt();
            auto text = [&](const QString& name) {
                const QVariant value = properties.value(name);
                return value.metaType().id() == QMetaType::QString ? value.toString() : QString();
            };
            emit connected(device, deviceClass, text(QStringLiteral("Alias")), text(QStringLiteral("Name")));
        },
        kCallTimeoutMs);
}

namespace Platform::backend {
template <> std::unique_ptr<BluetoothAudio> make<BluetoothAudio>() {
    return std::make_unique<BluezBluetoothAudio>();
}
} // namespace Platform::backend

} // namespace kivro
