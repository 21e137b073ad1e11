#include "Kivro/Shelf/ProgressHUD.h"

#include <algorithm>

namespace kivro {

ProgressHUD::ProgressHUD(HUDModel::HUD hud, double seconds, HUDModel& model)
    : m_hud(std::move(hud)), m_seconds(seconds), m_model(&model) {}

void ProgressHUD::report(double share) {
    {
        std::lock_guard guard(m_state->lock);
        const auto now = std::chrono::steady_clock::now();
        if (m_state->last != std::chrono::steady_clock::time_point{} && now - m_state->last < kInterval)
            return;
        m_state->last = now;
    }
    HUDModel::HUD hud = m_hud;
    hud.value = std::clamp(share, 0.0, 1.0);
    QPointer<HUDModel> model = m_model;
    const double seconds = m_seconds;
    QMetaObject::invokeMethod(
        model.data(),
        [model, hud, seconds] {
            if (!model)
                return;
            const std::optional<HUDModel::HUD>& current = model->current();
            if (current && (current->symbol != hud.symbol || current->label != hud.label))
                return;
            model->show(hud, seconds);
        },
        Qt::QueuedConnection);
}

} // namespace kivro
