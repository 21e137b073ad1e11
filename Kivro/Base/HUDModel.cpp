#include "Kivro/Base/HUDModel.h"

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
    // Starting the task cancels the older one, so it can never clear this message.
    m_hideTask.start(seconds, [this] { setCurrent(std::nullopt); });
}

void HUDModel::hideNow() {
    m_hideTask.cancel();
    setCurrent(std::nullopt);
}

} // namespace kivro
