#pragma once

#include "Kivro/Platform/Clock.h"
#include "KivroCore/Mascot/MascotSignal.h"
#include "KivroCore/Media/SystemEventRules.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace kivro {

class HUDModel;
class Settings;

// Greets the user: an unlock after more than a minute locked makes the pet welcome them back with
// "Hi!", and, while "airpodsHUD" is on, headphones connecting over Bluetooth show their battery.
// Started once at launch; Settings calls applyBluetooth() when the switch changes. GUI thread.
class SystemEvents final : public QObject {
    Q_OBJECT
public:
    static constexpr double kBatteryDelaySeconds = 2.5;

    SystemEvents(Settings& settings, HUDModel& hud, QObject* parent = nullptr);
    ~SystemEvents() override;

    void start();
    // Watches headphone connections exactly while "airpodsHUD" is on.
    void applyBluetooth();

signals:
    // The pet's welcome when the user is back at the unlocked screen.
    void petSignal(const kivro::MascotSignal& signal);

private:
    void screenLocked();
    void screenUnlocked();
    void deviceConnected(const QString& device, std::optional<std::uint32_t> deviceClass,
                         const QString& alias, const QString& name);

    Settings& m_settings;
    HUDModel& m_hud;
    LockGreeting m_lock;
    bool m_started = false;
    // The pending battery notices; each shows once and is then dropped.
    std::vector<std::unique_ptr<ClockTimer>> m_notices;
};

} // namespace kivro
