#pragma once

#include "KivroCore/Mascot/BatteryState.h"

#include <QObject>

#include <optional>

namespace kivro {

class HUDModel;
class PetModel;

// Follows the power source: every change reaches the pet, and plugging in, unplugging and the
// 20 % and 10 % marks on battery power show in the notch. GUI thread only.
class PowerMonitor final : public QObject {
    Q_OBJECT
public:
    PowerMonitor(PetModel& pet, HUDModel& hud, QObject* parent = nullptr);

    // Starts listening, once. A machine without a battery, or without a power service, stays idle.
    void start();
    bool isListening() const { return m_listening; }
    const std::optional<BatteryState>& last() const { return m_last; }

private:
    void changed();

    PetModel& m_pet;
    HUDModel& m_hud;
    std::optional<BatteryState> m_last;
    bool m_started = false;
    bool m_listening = false;
};

} // namespace kivro
