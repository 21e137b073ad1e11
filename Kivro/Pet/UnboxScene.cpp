#include "Kivro/Pet/UnboxScene.h"

#include "Kivro/Pet/BoxShape.h"
#include "Kivro/Pet/PetModel.h"
#include "Kivro/Pet/SkinLibrary.h"
#include "Kivro/Platform/Clock.h"
#include "KivroCore/Mascot/Species.h"

#include <QMouseEvent>
#include <QPainter>

#include <numbers>

namespace kivro {

namespace {
constexpr double kFrameInterval = 1.0 / 60;
}

UnboxScene::UnboxScene(PetModel& pet, const SkinLibrary& skins, QWidget* parent)
    : QWidget(parent), m_pet(pet), m_skins(skins) {
    setFixedSize(static_cast<int>(UnboxPhase::kWidth), static_cast<int>(UnboxPhase::kHeight));
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::PointingHandCursor);
}

UnboxScene::~UnboxScene() = default;

void UnboxScene::setOpenedAt(std::optional<double> openedAt) {
    m_openedAt = openedAt;
    update();
}

UnboxPhase UnboxScene::phase() const {
    Clock& clock = Platform::clock();
    const double elapsed = m_openedAt ? clock.now() - *m_openedAt : -1;
    return UnboxPhase::at(m_openedAt && elapsed < 0 ? 0 : elapsed, clock.date());
}

TukFrame UnboxScene::petFrame(const PetModel& pet, const SkinLibrary& skins, const UnboxPhase& phase,
                              double t) {
    TukFrame frame;
    frame.mood = phase.liveMood ? pet.mood() : Mood::idle;
    frame.hue = hue(pet.genome().species);
    frame.shiny = pet.genome().shiny;
    frame.stage = 0;
    frame.hat = Hat::none;
    frame.character = pet.character();
    if (const auto skin = skins.skin(pet.skinID()))
        frame.colors = TukColors::fromSkin(*skin);
    frame.t = t;
    frame.look = pet.look();
    frame.lookY = 0;
    frame.extras = true;
    frame.boot = phase.boot;
    return frame;
}

void UnboxScene::paint(QPainter& painter, const UnboxPhase& phase, const TukFrame& pet) {
    painter.save();
    painter.setClipRect(QRectF(0, 0, UnboxPhase::kWidth, UnboxPhase::kHeight));
    if (phase.petOpacity > 0) {
        painter.save();
        painter.setOpacity(phase.petOpacity);
        const QRectF square(phase.petX() - UnboxPhase::kPetSide / 2, phase.petY() - UnboxPhase::kPetSide / 2,
                            UnboxPhase::kPetSide, UnboxPhase::kPetSide);
        const TukPainter::Reach reach = TukPainter::reach(pet);
        const QRectF canvas = TukPainter::canvas(square, reach);
        painter.translate(canvas.topLeft());
        TukPainter::draw(painter, canvas.size(), pet, reach);
        painter.restore();
    }
    if (phase.boxOpacity > 0) {
        painter.save();
        painter.setOpacity(phase.boxOpacity);
        const double top = UnboxPhase::kBoxCentreY - UnboxPhase::kBoxHeight / 2;
        // Rotated about the bottom centre of the box's frame.
        painter.translate(UnboxPhase::kBoxCentreX, top + UnboxPhase::kBoxHeight);
        painter.rotate(phase.boxAngle * 180 / std::numbers::pi);
        painter.translate(-UnboxPhase::kBoxWidth / 2, -UnboxPhase::kBoxHeight);
        BoxShape::paint(painter, QSizeF(UnboxPhase::kBoxWidth, UnboxPhase::kBoxHeight), phase.flaps,
                        phase.peanuts);
        painter.restore();
    }
    painter.restore();
}

void UnboxScene::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const UnboxPhase now = phase();
    paint(painter, now, petFrame(m_pet, m_skins, now, Platform::clock().date()));
}

void UnboxScene::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    m_timer = Platform::clock().schedule(kFrameInterval, true, [this] { update(); });
}

void UnboxScene::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_timer.reset();
}

void UnboxScene::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit tapped();
    QWidget::mouseReleaseEvent(event);
}

} // namespace kivro
