#include "Kivro/Platform/linux/UPowerSource.h"

#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDBusVariant>
#include <QLoggingCategory>
#include <QTimer>

#include <algorithm>
#include <fstream>
#include <vector>

namespace kivro {

Q_LOGGING_CATEGORY(lcPower, "com.nelu.kivro.power")

namespace {
const QString kService = QStringLiteral("org.freedesktop.UPower");
const QString kPath = QStringLiteral("/org/freedesktop/UPower");
const QString kDisplayDevice = QStringLiteral("/org/freedesktop/UPower/devices/DisplayDevice");
const QString kDeviceInterface = QStringLiteral("org.freedesktop.UPower.Device");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
constexpr int kTimeoutMs = 1000;

template <typename T> std::optional<T> typed(const QVariantMap& map, const QString& key) {
    const auto it = map.find(key);
    if (it == map.end() || it->metaType() != QMetaType::fromType<T>())
        return std::nullopt;
    return it->value<T>();
}

std::string readSmall(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::string text(64, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(in ? text.size() : static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    return text;
}
} // namespace

UPowerSource::UPowerSource(QDBusConnection bus, std::filesystem::path powerSupplies)
    : m_bus(std::move(bus)), m_supplies(std::move(powerSupplies)) {}

std::optional<BatteryState> UPowerSource::readUPower(bool& reachable) {
    reachable = false;
    if (!m_bus.isConnected())
        return std::nullopt;
    auto getAll =
        QDBusMessage::createMethodCall(kService, kDisplayDevice, kProperties, QStringLiteral("GetAll"));
    getAll << kDeviceInterface;
    QDBusReply<QVariantMap> device = m_bus.call(getAll, QDBus::Block, kTimeoutMs);
    if (!device.isValid())
        return std::nullopt;
    reachable = true;
    auto get = QDBusMessage::createMethodCall(kService, kPath, kProperties, QStringLiteral("Get"));
    get << kService << QStringLiteral("OnBattery");
    QDBusReply<QDBusVariant> onBatteryReply = m_bus.call(get, QDBus::Block, kTimeoutMs);
    std::optional<bool> onBattery;
    if (onBatteryReply.isValid() &&
        onBatteryReply.value().variant().metaType() == QMetaType::fromType<bool>())
        onBattery = onBatteryReply.value().variant().toBool();
    const QVariantMap& props = device.value();
    return BatteryState::fromUPower(typed<bool>(props, QStringLiteral("IsPresent")),
                                    typed<uint>(props, QStringLiteral("Type")),
                                    typed<double>(props, QStringLiteral("Percentage")), onBattery);
}

std::optional<BatteryState> UPowerSource::readSysfs() const {
    std::error_code ec;
    std::vector<std::filesystem::path> entries;
    for (const auto& entry : std::filesystem::directory_iterator(m_supplies, ec))
        entries.push_back(entry.path());
    std::sort(entries.begin(), entries.end());
    for (const auto& dir : entries) {
        if (auto state = BatteryState::fromSysfs(readSmall(dir / "type"), readSmall(dir / "capacity"),
                                                 readSmall(dir / "status")))
            return state;
    }
    return std::nullopt;
}

std::optional<BatteryState> UPowerSource::read() {
    bool reachable = false;
    auto state = readUPower(reachable);
    if (reachable)
        return state;
    return readSysfs();
}

bool UPowerSource::watch() {
    if (m_watching)
        return true;
    QDBusConnectionInterface* names = m_bus.isConnected() ? m_bus.interface() : nullptr;
    if (!names || !names->isServiceRegistered(kService).value()) {
        qCInfo(lcPower) << "no UPower on the bus; battery changes are not followed";
        return false;
    }
    for (const QString& path : {kPath, kDisplayDevice}) {
        m_bus.connect(kService, path, kProperties, QStringLiteral("PropertiesChanged"), this,
                      SLOT(propertiesChanged(QDBusMessage)));
    }
    m_watching = true;
    return true;
}

void UPowerSource::propertiesChanged(const QDBusMessage&) {
    // UPower sends one signal per property; a change is read once, after the burst.
    if (m_pending)
        return;
    m_pending = true;
    QTimer::singleShot(0, this, [this] {
        m_pending = false;
        emit changed();
    });
}

namespace Platform::backend {
template <> std::unique_ptr<PowerSource> make<PowerSource>() {
    return std::make_unique<UPowerSource>(QDBusConnection::systemBus());
}
} // namespace Platform::backend

} // namespace kivro
