#include "Kivro/Platform/linux/UPowerSource.h"

#include "Kivro/Platform/linux/DBusCalls.h"

#include <QDBusArgument>
#include <QDBusVariant>
#include <QLoggingCategory>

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

// UPower is asked without waiting: read() gives its last answer (the kernel's folder until one
// comes, or while it cannot be reached) and `changed` follows an answer that differs.
void UPowerSource::refresh() {
    if (!m_bus.isConnected())
        return;
    if (m_asking) {
        m_askAgain = true;
        return;
    }
    m_asking = true;
    auto getAll =
        QDBusMessage::createMethodCall(kService, kDisplayDevice, kProperties, QStringLiteral("GetAll"));
    getAll << kDeviceInterface;
    dbus::send(
        m_bus, getAll, this,
        [this](const QDBusMessage& device) {
            if (!dbus::isReply(device) || device.arguments().isEmpty()) {
                answered(false, std::nullopt);
                return;
            }
            const QVariantMap props = qdbus_cast<QVariantMap>(device.arguments().first());
            auto get = QDBusMessage::createMethodCall(kService, kPath, kProperties, QStringLiteral("Get"));
            get << kService << QStringLiteral("OnBattery");
            dbus::send(
                m_bus, get, this,
                [this, props](const QDBusMessage& reply) {
                    std::optional<bool> onBattery;
                    if (dbus::isReply(reply) && !reply.arguments().isEmpty()) {
                        const QVariant value = reply.arguments().first().value<QDBusVariant>().variant();
                        if (value.metaType() == QMetaType::fromType<bool>())
                            onBattery = value.toBool();
                    }
                    answered(true, BatteryState::fromUPower(
                                       typed<bool>(props, QStringLiteral("IsPresent")),
                                       typed<uint>(props, QStringLiteral("Type")),
                                       typed<double>(props, QStringLiteral("Percentage")), onBattery));
                },
                kTimeoutMs, dbus::Start::ifNeeded);
        },
        kTimeoutMs, dbus::Start::ifNeeded);
}

void UPowerSource::answered(bool reachable, std::optional<BatteryState> state) {
    const std::optional<BatteryState> before = current();
    m_reachable = reachable;
    m_upower = state;
    m_asking = false;
    if (m_askAgain) {
        m_askAgain = false;
        refresh();
    }
    if (current() != before)
        emit changed();
}

std::optional<BatteryState> UPowerSource::current() const {
    return m_reachable ? m_upower : readSysfs();
}

std::optional<BatteryState> UPowerSource::readSysfs() const {
    // The folder is listed once: a machine's batteries stay (a removed one keeps its entry), and a
    // desktop without one reads nothing at all from then on.
    if (!m_batteries) {
        std::error_code ec;
        std::vector<std::filesystem::path> entries;
        for (const auto& entry : std::filesystem::directory_iterator(m_supplies, ec))
            entries.push_back(entry.path());
        std::sort(entries.begin(), entries.end());
        m_batteries.emplace();
        for (const auto& dir : entries) {
            if (BatteryState::fromSysfs(readSmall(dir / "type"), "0", "").has_value())
                m_batteries->push_back(dir);
        }
    }
    for (const auto& dir : *m_batteries) {
        if (auto state = BatteryState::fromSysfs(readSmall(dir / "type"), readSmall(dir / "capacity"),
                                                 readSmall(dir / "status")))
            return state;
    }
    return std::nullopt;
}

std::optional<BatteryState> UPowerSource::read() {
    // Asked once, then followed: UPower announces every change of what it answered.
    if (!m_asked) {
        m_asked = true;
        watch();
        refresh();
    }
    return current();
}

bool UPowerSource::watch() {
    if (m_watching)
        return true;
    if (!m_bus.isConnected())
        return false;
    // Its signals are heard whenever it runs, so its presence needs no wait.
    dbus::hasOwner(m_bus, kService, this, [](bool running) {
        if (!running)
            qCInfo(lcPower) << "no UPower on the bus; battery changes are followed once it starts";
    });
    for (const QString& path : {kPath, kDisplayDevice}) {
        m_bus.connect(kService, path, kProperties, QStringLiteral("PropertiesChanged"), this,
                      SLOT(propertiesChanged(QDBusMessage)));
    }
    m_watching = true;
    return true;
}

void UPowerSource::propertiesChanged(const QDBusMessage&) {
    // UPower sends one signal per property; a burst is one question (and one more if it goes on).
    refresh();
}

namespace Platform::backend {
template <> std::unique_ptr<PowerSource> make<PowerSource>() {
    return std::make_unique<UPowerSource>(QDBusConnection::systemBus());
}
} // namespace Platform::backend

} // namespace kivro
