#pragma once

#include "Kivro/Platform/PowerSource.h"

#include <QDBusConnection>
#include <QDBusMessage>

#include <filesystem>
#include <optional>
#include <vector>

namespace kivro {

// UPower's display device on the given bus (the system bus in the app), asked without waiting at
// the first read and followed from then on through its change signals: a read gives the last
// answer. Without UPower the level is read from the batteries of the kernel's power-supply folder
// at each read, and changes are not announced.
class UPowerSource final : public PowerSource {
    Q_OBJECT
public:
    explicit UPowerSource(QDBusConnection bus,
                          std::filesystem::path powerSupplies = "/sys/class/power_supply");

    std::optional<BatteryState> read() override;
    bool watch() override;

private slots:
    void propertiesChanged(const QDBusMessage& message);

private:
    void refresh();
    void answered(bool reachable, std::optional<BatteryState> state);
    std::optional<BatteryState> current() const;
    std::optional<BatteryState> readSysfs() const;

    QDBusConnection m_bus;
    std::filesystem::path m_supplies;
    bool m_watching = false;
    bool m_asked = false;
    // The kernel's battery folders, once listed.
    mutable std::optional<std::vector<std::filesystem::path>> m_batteries;
    bool m_asking = false;
    bool m_askAgain = false;
    bool m_reachable = false;
    std::optional<BatteryState> m_upower;
};

} // namespace kivro
