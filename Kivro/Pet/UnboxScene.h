#pragma once

#include "Kivro/Pet/TukPainter.h"
#include "KivroCore/Mascot/UnboxPhase.h"

#include <QWidget>

#include <memory>
#include <optional>

namespace kivro {

class ClockTimer;
class PetModel;
class SkinLibrary;

// The pet arriving in its cardboard box: the box rattles until it is opened, then its flaps open,
// peanuts fly, the pet rises out, boots up and settles while the box fades. Each frame is drawn
// from the seconds since opening; the view redraws about 60 times a second while visible.
class UnboxScene final : public QWidget {
    Q_OBJECT
public:
    UnboxScene(PetModel& pet, const SkinLibrary& skins, QWidget* parent = nullptr);
    ~UnboxScene() override;

    // When the box was opened, on Platform::clock()'s monotonic seconds; absent while closed.
    void setOpenedAt(std::optional<double> openedAt);
    // What the next frame shows.
    UnboxPhase phase() const;
    bool isAnimating() const { return m_timer != nullptr; }

    // The pet as the scene draws it in `phase` at clock time `t` (seconds since 2001), its skin
    // found in `skins`.
    static TukFrame petFrame(const PetModel& pet, const SkinLibrary& skins, const UnboxPhase& phase,
                             double t);
    // Draws one frame on a 260 by 250 canvas at the painter's origin.
    static void paint(QPainter& painter, const UnboxPhase& phase, const TukFrame& pet);

signals:
    // One click (press and release) on the scene.
    void tapped();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    PetModel& m_pet;
    const SkinLibrary& m_skins;
    std::optional<double> m_openedAt;
    std::unique_ptr<ClockTimer> m_timer;
};

} // namespace kivro
