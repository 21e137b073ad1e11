#pragma once

#include "Kivro/Base/PetView.h"
#include "Kivro/Pet/TukPainter.h"
#include "Kivro/Platform/Clock.h"
#include "KivroCore/Mascot/PetGenome.h"
#include "KivroCore/Mascot/PetSkin.h"
#include "KivroCore/Mascot/TukSchedule.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace kivro {

class PetModel;
class SkinLibrary;

// The animated pet at any square size: the one view every place that shows Tuk embeds. It
// redraws only as often as its schedule asks (two frames per blink period while calm, none while
// hidden), and only when the frame differs from the one drawn last (a mood whose time stands still
// looks the same from entry to entry), and hands each frame to TukPainter. Character and skin
// follow `pet` and the skins of `skins` unless set.
class TukView final : public PetView {
    Q_OBJECT
public:
    TukView(PetModel& pet, SkinLibrary& skins, QWidget* parent = nullptr);
    ~TukView() override;

    void setMood(Mood mood);
    void setEating(bool on) override;
    Mood mood() const { return m_mood; }
    void setGenome(const PetGenome& genome);
    void setStage(int stage);
    // Side of the square in pixels; the view takes exactly that size.
    void setSide(double side) override;
    double side() const override { return m_side; }
    void setHat(Hat hat);
    // Absent: the pet model's character and skin.
    void setCharacter(std::optional<PetCharacter> character);
    void setSkin(std::optional<PetSkin> skin);
    void setAnticipating(bool on) override;
    void setLively(bool on);
    void setFrozen(bool on);
    // A fixed animation time: one still frame at that time.
    void setTime(std::optional<double> seconds);
    // Keep animating calm moods (not sleeping) so the gaze can follow the pointer.
    void setTracking(bool on);
    void setLook(std::function<double()> look, std::function<double()> lookY);

    TukSchedule schedule() const;
    // Frames drawn or due since the view was created: the first one on showing, then one per
    // schedule entry.
    int frameCount() const { return m_frames; }
    // The frame the next paint draws, as gathered on the GUI thread.
    TukFrame currentFrame() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void restart();
    void scheduleNext();
    void tick(double entry);
    void updateAccessibleName();
    void showMood();

    PetModel& m_pet;
    SkinLibrary& m_skins;
    // The mood shown: the one set, or eating while that is on.
    Mood m_mood = Mood::idle;
    Mood m_setMood = Mood::idle;
    bool m_eating = false;
    PetGenome m_genome;
    int m_stage = 0;
    double m_side = 64;
    Hat m_hat = Hat::none;
    std::optional<PetCharacter> m_character;
    std::optional<PetSkin> m_skin;
    bool m_anticipating = false;
    bool m_lively = false;
    bool m_frozen = false;
    std::optional<double> m_time;
    bool m_tracking = false;
    std::function<double()> m_look;
    std::function<double()> m_lookY;

    double m_start = 0;
    double m_frameDate = 0;
    int m_frames = 0;
    // What the last paint drew: an entry whose frame is the same draws nothing.
    std::optional<TukFrame> m_drawn;
    std::unique_ptr<ClockTimer> m_timer;
};

} // namespace kivro
