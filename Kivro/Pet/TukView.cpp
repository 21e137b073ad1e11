#include "Kivro/Pet/TukView.h"

#include "Kivro/Pet/PetModel.h"
#include "Kivro/Pet/SkinLibrary.h"
#include "Kivro/Platform/Motion.h"
#include "KivroCore/Mascot/Species.h"

#include <QLoggingCategory>
#include <QPainter>

#include <cmath>

namespace kivro {

Q_LOGGING_CATEGORY(lcPetFrames, "com.nelu.kivro.pet.frames", QtWarningMsg)

TukView::TukView(PetModel& pet, SkinLibrary& skins, QWidget* parent)
    : PetView(parent), m_pet(pet), m_skins(skins), m_genome(pet.genome()), m_look([] { return 0.0; }),
      m_lookY([] { return 0.0; }) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setFixedSize(sizeHint());
    connect(&pet, &PetModel::characterChanged, this, [this] {
        if (!m_character)
            restart();
    });
    connect(&pet, &PetModel::skinIDChanged, this, [this] {
        if (!m_skin)
            restart();
    });
    // A skin file installed or removed under the pet's skin id changes what it wears.
    connect(&skins, &SkinLibrary::customChanged, this, [this] {
        if (!m_skin)
            restart();
    });
    connect(&Platform::motion(), &Motion::changed, this, &TukView::restart);
    connect(&pet, &PetModel::nameChanged, this, &TukView::updateAccessibleName);
    updateAccessibleName();
}

TukView::~TukView() = default;

QSize TukView::sizeHint() const {
    const int side = static_cast<int>(std::ceil(m_side));
    return {side, side};
}

void TukView::setMood(Mood mood) {
    m_setMood = mood;
    showMood();
}

void TukView::setEating(bool on) {
    m_eating = on;
    showMood();
}

void TukView::showMood() {
    const Mood mood = m_eating ? Mood::eating : m_setMood;
    if (mood == m_mood)
        return;
    m_mood = mood;
    updateAccessibleName();
    restart();
}

void TukView::setGenome(const PetGenome& genome) {
    if (genome == m_genome)
        return;
    m_genome = genome;
    restart();
}

void TukView::setStage(int stage) {
    m_stage = stage;
}

void TukView::setSide(double side) {
    if (!(side > 0) || side == m_side)
        return;
    m_side = side;
    setFixedSize(sizeHint());
    restart();
}

void TukView::setHat(Hat hat) {
    if (hat == m_hat)
        return;
    m_hat = hat;
    restart();
}

void TukView::setCharacter(std::optional<PetCharacter> character) {
    m_character = character;
    restart();
}

void TukView::setSkin(std::optional<PetSkin> skin) {
    m_skin = std::move(skin);
    restart();
}

void TukView::setAnticipating(bool on) {
    if (on == m_anticipating)
        return;
    m_anticipating = on;
    restart();
}

void TukView::setLively(bool on) {
    if (on == m_lively)
        return;
    m_lively = on;
    restart();
}

void TukView::setFrozen(bool on) {
    if (on == m_frozen)
        return;
    m_frozen = on;
    restart();
}

void TukView::setTime(std::optional<double> seconds) {
    m_time = seconds;
    restart();
}

void TukView::setTracking(bool on) {
    if (on == m_tracking)
        return;
    m_tracking = on;
    restart();
}

void TukView::setLook(std::function<double()> look, std::function<double()> lookY) {
    m_look = look ? std::move(look) : [] { return 0.0; };
    m_lookY = lookY ? std::move(lookY) : [] { return 0.0; };
}

void TukView::updateAccessibleName() {
    setAccessibleName(m_pet.name() + QStringLiteral(", ") + QString::fromUtf8(std::string(toString(m_mood))));
}

TukSchedule TukView::schedule() const {
    return TukSchedule::choose({.mood = m_mood,
                                .anticipating = m_anticipating,
                                .lively = m_lively,
                                .frozen = m_frozen,
                                .reduceMotion = Platform::motion().reduceMotion(),
                                .tracking = m_tracking,
                                .fixedTime = m_time.has_value()});
}

void TukView::restart() {
    m_timer.reset();
    if (!isVisible())
        return;
    m_start = Platform::clock().date();
    m_frameDate = m_start;
    ++m_frames;
    update();
    scheduleNext();
}

void TukView::scheduleNext() {
    m_timer.reset();
    const auto next = schedule().next(m_start, m_frameDate);
    if (!next || !isVisible())
        return;
    const double delay = std::max(0.0, *next - Platform::clock().date());
    const double entry = *next;
    m_timer = Platform::clock().schedule(delay, false, [this, entry] { tick(entry); });
}

void TukView::tick(double entry) {
    m_frameDate = entry;
    ++m_frames;
    if (!m_drawn || currentFrame() != *m_drawn)
        update();
    scheduleNext();
}

void TukView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    restart();
}

void TukView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_timer.reset();
}

TukFrame TukView::currentFrame() const {
    const PetModel& pet = m_pet;
    const double d = m_frameDate;
    TukFrame frame;
    frame.mood = m_mood;
    frame.hue = hue(m_genome.species);
    frame.shiny = m_genome.shiny;
    frame.stage = m_stage;
    frame.hat = m_hat;
    frame.character = m_character.value_or(pet.character());
    if (m_skin)
        frame.colors = TukColors::fromSkin(*m_skin);
    else if (const auto found = m_skins.skin(pet.skinID()))
        frame.colors = TukColors::fromSkin(*found);
    if (m_time)
        frame.t = *m_time;
    else if (m_frozen || Platform::motion().reduceMotion())
        frame.t = 0;
    else
        frame.t = d;
    frame.look = m_look();
    frame.lookY = m_lookY();
    frame.anticipating = m_anticipating;
    frame.extras = m_side >= 40;
    if (m_mood == Mood::typing) {
        for (double at : pet.keyTimes())
            frame.keyAges.push_back(d - at);
        frame.heat = pet.typingHeat(d);
        frame.typed = pet.typedCount();
    }
    frame.micLevel = pet.micLevel();
    return frame;
}

void TukView::paintEvent(QPaintEvent*) {
    qCDebug(lcPetFrames) << "frame" << m_frames << toString(m_mood).data();
    QPainter painter(this);
    const double side = std::min({m_side, double(width()), double(height())});
    painter.translate((width() - side) / 2, (height() - side) / 2);
    m_drawn = currentFrame();
    TukPainter::draw(painter, QSizeF(side, side), *m_drawn);
}

} // namespace kivro
