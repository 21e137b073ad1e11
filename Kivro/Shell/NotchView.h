#pragma once

#include "Kivro/Shell/Spring.h"

#include <QPainterPath>
#include <QWidget>

class QStackedWidget;
class QVariantAnimation;

namespace kivro {

class IconButton;
class NotchState;
class TabBar;

// Everything drawn in a notch panel: a black shape hanging from the top of the canvas that grows
// into the expanded panel with a spring, the band across its top, and, while expanded, the tab
// bar, the settings button and the page of the selected tab.
class NotchView final : public QWidget {
    Q_OBJECT
public:
    explicit NotchView(NotchState& state, QWidget* parent = nullptr);

    // The outline as drawn now, in view coordinates.
    QPainterPath shapePath() const;
    // The band across the top of the shape: a click on it opens the collapsed notch.
    QRectF bandRect() const;
    bool isAnimating() const;

    TabBar* tabBar() const { return m_tabBar; }
    QStackedWidget* pages() const { return m_pages; }
    IconButton* settingsButton() const { return m_settings; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    QRectF shapeRect(double progress) const;
    double radius(double progress) const;
    void animateTo(bool expanded);
    void setProgress(double progress);
    void layoutContent();
    void showContent(bool shown);
    void updateMask();

    NotchState& m_state;
    const Spring m_spring{0.36, 0.8};
    // Asked of the desktop when the shape starts to change, not on every frame.
    bool m_compositing = true;
    double m_progress = 0;
    double m_from = 0;
    double m_to = 0;
    QVariantAnimation* m_animation;
    bool m_reducedMotion = false;
    QWidget* m_band;
    TabBar* m_tabBar;
    IconButton* m_settings;
    QStackedWidget* m_pages;
};

} // namespace kivro
