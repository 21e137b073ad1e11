#include "Kivro/Base/HUDModel.h"

#include <utility>

namespace kivro {

HUDModel::HUDModel(QObject* parent) : QObject(parent) {}

void HUDModel::setCurrent(std::optional<HUD> hud) {
    if (m_current == hud)
        return;
    m_current = std::move(hud);
    emit currentChanged();
}

void HUDModel::show(const HUD& hud, double seconds) {
    setCurrent(hud);
    if (m_waitingForScreen) {
        m_hideTask.cancel();
        m_heldSeconds = seconds;
        return;
    }
    // Starting the task cancels the older one, so it can never clear this message.
    m_hideTask.start(seconds, [this] { setCurrent(std::nullopt); });
}

void HUDModel::waitForScreen() {
    m_waitingForScreen = true;
}

void HUDModel::onScreen() {
    if (!std::exchange(m_waitingForScreen, false) || !m_current)
        return;
    m_hideTask.start(m_heldSeconds, [this] { setCurrent(std::nullopt); });
}

void HUDModel::hideNow() {
    m_hideTask.cancel();
    setCurrent(std::nullopt);
}

} // namespace kivro
