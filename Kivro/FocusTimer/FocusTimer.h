#pragma once

#include "Kivro/Platform/Clock.h"
#include "KivroCore/Mascot/MascotSignal.h"
#include "KivroCore/Media/FocusTimerState.h"

#include <QObject>

#include <memory>
#include <optional>

namespace kivro {

class HUDModel;
class NotchStatus;
class Settings;

// The work-and-break timer: a focus period ends with a chime, a HUD and a celebrating pet and hands
// over to a break, whose end brings the timer back to idle. The wait counts time the computer
// spends suspended, so a period ends when its wall-clock time is up. Nothing is saved. GUI thread.
class FocusTimer final : public QObject {
    Q_OBJECT
public:
    using Phase = FocusTimerState::Phase;

    // `status` shows the running phase and its end in the notch.
    FocusTimer(Settings& settings, HUDModel& hud, NotchStatus& status, QObject* parent = nullptr);

    Phase phase() const { return m_state.phase; }
    // Seconds since 2001 on the process clock's date.
    std::optional<double> endDate() const { return m_state.endDate; }
    std::optional<double> pausedRemaining() const { return m_state.pausedRemaining; }
    int completedToday() const { return m_state.completedToday; }
    bool running() const { return m_state.running(); }
    bool paused() const { return m_state.paused(); }

    void start();
    void pause();
    void reset();
    // The seconds left at `date` (seconds since 2001), for display.
    double remaining(double date) const;

    // "focusMinutes" (25) and "restMinutes" (5), read each time.
    static int focusMinutes(const Settings& settings);
    static int restMinutes(const Settings& settings);
    int focusMinutes() const { return focusMinutes(m_settings); }
    int restMinutes() const { return restMinutes(m_settings); }

signals:
    // After any field changed.
    void changed();
    // The pet celebrates a finished focus block.
    void petSignal(const kivro::MascotSignal& signal);

private:
    void schedule(double seconds);
    void finish();
    void publish(const FocusTimerState& before);
    void showStatus();

    Settings& m_settings;
    HUDModel& m_hud;
    NotchStatus& m_status;
    FocusTimerState m_state;
    std::unique_ptr<ClockTimer> m_finishTask;
};

} // namespace kivro
