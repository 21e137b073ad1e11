#pragma once

#include "Kivro/Base/HUDModel.h"

#include <QWidget>

#include <optional>

class QVariantAnimation;

namespace kivro {

// The right half of a HUD message in the collapsed notch: a level bar when the message carries a
// level, else its label at full width (ended by "…" when its place is narrower, the whole label
// in the tooltip), else nothing.
class HUDReadout final : public QWidget {
    Q_OBJECT
public:
    static constexpr double kTrackWidth = 52;
    static constexpr double kBarHeight = 5;
    static constexpr double kMinLevelWidth = 4;
    static constexpr double kLevelSeconds = 0.12;

    explicit HUDReadout(QWidget* parent = nullptr);

    // The level's width for `value` (0 to 1): never below a 4-point stub.
    static double levelWidth(double value);

    void setHUD(const std::optional<HUDModel::HUD>& hud);
    const std::optional<HUDModel::HUD>& hud() const { return m_hud; }
    // The level's width as drawn now (it slides towards a new value).
    double shownLevelWidth() const;
    bool showsBar() const { return m_hud && m_hud->value.has_value(); }
    bool showsLabel() const { return m_hud && !m_hud->value && m_hud->label; }
    // The label as drawn at the current width; empty when no label is shown.
    QString shownLabel() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QColor tint() const;
    void refreshToolTip();

    std::optional<HUDModel::HUD> m_hud;
    double m_shownValue = 0;
    QVariantAnimation* m_animation;
};

} // namespace kivro
