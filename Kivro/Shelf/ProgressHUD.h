#pragma once

#include "Kivro/Base/HUDModel.h"

#include <QPointer>

#include <chrono>
#include <memory>
#include <mutex>

namespace kivro {

// The level bar of a long action's HUD. Made on the GUI thread with the message the action shows;
// `report` may be called from any thread and sets the bar at most four times a second, each time
// renewing the message's time, so a long export or reading never loses its HUD halfway. A newer
// message of another kind (a "Copied", another action's title) is left alone.
class ProgressHUD final {
public:
    ProgressHUD(HUDModel::HUD hud, double seconds, HUDModel& model);

    // `share` from 0 to 1.
    void report(double share);

    static constexpr std::chrono::milliseconds kInterval{250};

private:
    struct State {
        std::mutex lock;
        std::chrono::steady_clock::time_point last{};
    };

    HUDModel::HUD m_hud;
    double m_seconds;
    QPointer<HUDModel> m_model;
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace kivro
