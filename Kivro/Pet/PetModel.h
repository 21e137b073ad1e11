#pragma once

#include "Kivro/Base/SettingKey.h"
#include "Kivro/Pet/CPUSampler.h"
#include "Kivro/Platform/Clock.h"
#include "Kivro/Platform/DelayedTask.h"
#include "KivroCore/Mascot/Hat.h"
#include "KivroCore/Mascot/MascotBrain.h"
#include "KivroCore/Mascot/Mood.h"
#include "KivroCore/Mascot/PetCharacter.h"
#include "KivroCore/Mascot/PetGenome.h"
#include "KivroCore/Support/Dates.h"

#include <QObject>
#include <QString>

#include <deque>
#include <memory>
#include <optional>

namespace kivro {

class HUDModel;
class MicLevel;
class Settings;

// The app's one live pet: its identity, brain and stats, the mood it shows, what it wears, where
// it looks and how fast the user types. Every part of the app makes the pet react through
// send(); the model samples idle time, battery and CPU every 15 s and keeps everything in the
// settings. GUI thread only.
class PetModel final : public QObject {
    Q_OBJECT
public:
    static constexpr double kSampleInterval = 15;
    static constexpr double kLookRest = 1.2;
    static constexpr double kBurstGap = 20;
    static constexpr double kKeyWindow = 2;
    static constexpr double kActiveWithin = 120;

    PetModel(Settings& settings, HUDModel& hud, QObject* parent = nullptr);
    ~PetModel() override;

    // Starts the 15-second sampling; once.
    void start();
    void send(const MascotSignal& signal);
    // One key press of the user's typing.
    void keyPressed();
    // A new pet replaces this one; character, skin and name stay.
    void rehatch();
    void wakeIfSleeping();
    // Gaze towards the pointer, each -1 to 1.
    void pointerMoved(double look, double lookY);

    // "petName", or "Tuk" when it is absent or empty.
    QString name() const;
    // Key presses in the 2 s before `at` (seconds since 2001), divided by 14.
    double typingHeat(double at) const;

    const PetGenome& genome() const { return m_genome; }
    const MascotBrain& brain() const { return m_brain; }
    Mood mood() const { return m_mood; }
    Hat hat() const { return m_hat; }
    void setHat(Hat hat);
    PetCharacter character() const { return m_character; }
    void setCharacter(PetCharacter character);
    const std::optional<QString>& skinID() const { return m_skinID; }
    void setSkinID(const std::optional<QString>& id);
    double look() const { return m_look; }
    double lookY() const { return m_lookY; }
    bool lookActive() const { return m_lookActive; }
    // Recent key presses, seconds since 2001, oldest first.
    const std::deque<double>& keyTimes() const { return m_keyTimes; }
    std::int64_t typedCount() const { return m_typedCount; }
    // The microphone's live level (0 to 1) the pet's bars show, from what the app hands in.
    void setMicLevel(const MicLevel* level) { m_micLevel = level; }
    float micLevel() const;
    bool isStarted() const { return m_timer != nullptr; }

    // Where CPU counters come from (the kernel's /proc/stat by default).
    CPUSampler& cpu() { return m_cpu; }

signals:
    void genomeChanged();
    void brainChanged();
    void moodChanged();
    void hatChanged();
    void characterChanged();
    void skinIDChanged();
    void lookActiveChanged();
    // "petName" changed.
    void nameChanged();
    // A signal reached the pet through send(), after the brain took it.
    void signalHandled(const kivro::MascotSignal& signal);

private:
    void load();
    void save();
    void sample();
    void refresh();
    void checkWardrobe();
    void readQuiet();
    void brainDidChange() { emit brainChanged(); }
    void keepCorrupt(const SettingKey<QByteArray>& key, const AsideKey& aside, const std::string& reason);
    TimePoint now() const;

    Settings& m_settings;
    const MicLevel* m_micLevel = nullptr;
    HUDModel& m_hud;
    PetGenome m_genome;
    MascotBrain m_brain;
    Mood m_mood = Mood::idle;
    Hat m_hat = Hat::none;
    PetCharacter m_character = defaultCharacter;
    std::optional<QString> m_skinID;
    double m_look = 0;
    double m_lookY = 0;
    bool m_lookActive = false;
    DelayedTask m_lookRestTask;
    std::deque<double> m_keyTimes;
    std::int64_t m_typedCount = 0;
    std::unique_ptr<ClockTimer> m_timer;
    DelayedTask m_refreshTask;
    CPUSampler m_cpu;
};

} // namespace kivro
