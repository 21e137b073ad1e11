#pragma once

#include "Kivro/Kit/Spring.h"
#include "Kivro/Shell/NotchEnvironment.h"
#include "KivroCore/Notch/NotchGeometry.h"

#include <QImage>
#include <QPainterPath>
#include <QWidget>

class QStackedWidget;
class QVariantAnimation;

namespace kivro {

class NotchPages;

class HUDReadout;
class IconButton;
class NotchState;
class StatusWing;
class SymbolImage;
class TabBar;
class PetView;

// Everything drawn in a notch panel: a black shape hanging from the top of the canvas that grows
// into the expanded panel with a spring, the band across its top, and, while expanded, the tab
// bar, the Memory and Settings buttons and the page of the selected tab. Collapsed, the pet (or a
// HUD message's symbol) sits on the leading side and the status icons (or the HUD's readout) on
// the trailing side; a HUD widens the bar by 72, or by up to 220 for a label that needs the room.
class NotchView final : public QWidget {
    Q_OBJECT
public:
    static constexpr double kHUDWidening = 72;
    static constexpr double kHUDMaxWidening = 220;
    static constexpr double kReducedMotionSeconds = 0.12;

    // What the leading wing shows, first matching case.
    enum class Leading { tabs, hudSymbol, tray, pet };
    // What the trailing wing shows.
    enum class Trailing { buttons, readout, status };

    NotchView(NotchState& state, const NotchEnvironment& env, const NotchPages* pages,
              QWidget* parent = nullptr);

    // The outline as drawn now, in view coordinates.
    QPainterPath shapePath() const;
    // The band across the top of the shape: a click on it opens the collapsed notch.
    QRectF bandRect() const;
    bool isAnimating() const;
    // The part of the canvas the notch's window shows, in view coordinates: what is drawn now and,
    // while the shape moves, all it moves through. It grows as a move starts and shrinks once the
    // shape rests, so no frame is drawn beyond it.
    QRect shownArea() const { return m_shownArea; }

    // A HUD message is up and the notch is collapsed.
    bool showHUD() const;
    Leading leading() const;
    Trailing trailing() const;

    TabBar* tabBar() const { return m_tabBar; }
    IconButton* settingsButton() const { return m_settings; }
    IconButton* memoryButton() const { return m_memory; }
    PetView* pet() const { return m_pet; }
    // The HUD symbol, or the tray while the pet is hidden.
    SymbolImage* leadingSymbol() const { return m_symbol; }
    HUDReadout* readout() const { return m_readout; }

signals:
    void shownAreaChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QRectF shapeRect(double progress) const;
    QSizeF shapeSize(const NotchGeometry& geometry, double progress) const;
    QSizeF shapeSize(const NotchGeometry& geometry, double progress, double hudProgress) const;
    QRectF drawnArea(double progress, double hudProgress, QSizeF geometryOffset) const;
    void updateShownArea();
    void geometryChanged();
    double radius(double progress) const;
    void animateTo(bool expanded);
    void setProgress(double progress);
    void setHUDProgress(double progress);
    void hudOrExpansionChanged(bool animated);
    void layoutContent();
    void layoutWings();
    // What the collapsed bar's leading wing shows, whether or not the notch is expanded.
    Leading wingLeading() const;
    void refreshWings();
    // The readout's room in a collapsed bar widened by `widening`.
    double readoutRoom(double widening) const;
    void setHUDWidening(double widening);
    void showContent(bool shown);
    void fillPages();
    void updateMask();
    bool petHidden() const;
    QImage shadowImage(const QPainterPath& outline) const;

    NotchState& m_state;
    NotchEnvironment m_env;
    const NotchPages* m_pageMakers;
    const Spring m_spring{0.36, 0.8};
    // Asked of the desktop when the shape starts to change, not on every frame.
    bool m_compositing = true;
    bool m_reducedMotion = false;
    double m_progress = 0;
    double m_from = 0;
    double m_to = 0;
    QVariantAnimation* m_animation;
    bool m_hudShown = false;
    double m_hudProgress = 0;
    double m_hudWidening = kHUDWidening;
    double m_hudFrom = 0;
    double m_hudTo = 0;
    QVariantAnimation* m_hudAnimation;
    // A new display's sizes are reached with the HUD's easing: the shape starts from what was shown.
    NotchGeometry m_shownGeometry;
    QSizeF m_geometryFrom{0, 0};
    QSizeF m_geometryOffset{0, 0};
    QVariantAnimation* m_geometryAnimation;
    QWidget* m_band;
    TabBar* m_tabBar;
    IconButton* m_memory;
    IconButton* m_settings;
    QStackedWidget* m_pages;
    bool m_pagesFilled = false;
    QWidget* m_wings;
    PetView* m_pet = nullptr;
    SymbolImage* m_symbol;
    StatusWing* m_status;
    HUDReadout* m_readout;
    QRect m_shownArea;
    mutable QImage m_shadow;
    mutable QRect m_shadowBounds;
    mutable double m_shadowRadius = 0;
};

} // namespace kivro
