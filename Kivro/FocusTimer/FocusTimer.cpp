#include "Kivro/FocusTimer/FocusTimer.h"

#include "Kivro/Base/HUDModel.h"
#include "Kivro/Base/NotchStatus.h"
#include "Kivro/Base/SettingKeys.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Kit/Palette.h"
#include "Kivro/Platform/Sounds.h"

namespace kivro {

namespace {
constexpr double kHUDSeconds = 4;
// The sound theme's names for a finished task and an elapsed alarm.
constexpr const char* kFocusDoneSound = "complete";
constexpr const char* kBreakDoneSound = "alarm-clock-elapsed";

bool sameState(const FocusTimerState& a, const FocusTimerState& b) {
    return a.phase == b.phase && a.endDate == b.endDate && a.pausedRemaining == b.pausedRemaining &&
           a.completedToday == b.completedToday;
}
} // namespace

FocusTimer::FocusTimer(Settings& settings, HUDModel& hud, NotchStatus& status, QObject* parent)
    : QObject(parent), m_settings(settings), m_hud(hud), m_status(status) {
    showStatus();
}

void FocusTimer::showStatus() {
    m_status.setFocus(phase() == Phase::rest ? NotchStatus::FocusPhase::rest : NotchStatus::FocusPhase::focus,
                      endDate());
}

int FocusTimer::focusMinutes(const Settings& settings) {
    return static_cast<int>(settings.value(Keys::focusMinutes));
}

int FocusTimer::restMinutes(const Settings& settings) {
    return static_cast<int>(settings.value(Keys::restMinutes));
}

void FocusTimer::publish(const FocusTimerState& before) {
    if (sameState(before, m_state))
        return;
    showStatus();
    emit changed();
}

void FocusTimer::start() {
    const FocusTimerState before = m_state;
    const double length = m_state.start(Platform::clock().date(), focusMinutes(), restMinutes());
    schedule(length);
    publish(before);
}

void FocusTimer::pause() {
    const FocusTimerState before = m_state;
    if (!m_state.pause(Platform::clock().date()))
        return;
    m_finishTask.reset();
    publish(before);
}

void FocusTimer::reset() {
    const FocusTimerState before = m_state;
    m_finishTask.reset();
    m_state.reset();
    publish(before);
}

double FocusTimer::remaining(double date) const {
    return m_state.remaining(date, focusMinutes(), restMinutes());
}

void FocusTimer::schedule(double seconds) {
    // Replacing the task cancels the old one, so at most one finish follows one schedule.
    m_finishTask.reset();
    m_finishTask = Platform::clock().scheduleCountingSleep(seconds, [this] { finish(); });
}

void FocusTimer::finish() {
    m_finishTask.reset();
    const FocusTimerState before = m_state;
    double breakLength = 0;
    const auto outcome =
        m_state.finish(Platform::clock().date(), focusMinutes(), restMinutes(), &breakLength);
    if (outcome == FocusTimerState::Finish::breakStarted) {
        emit petSignal(MascotSignal::celebrate());
        m_hud.show({QStringLiteral("checkmark.circle.fill"), std::nullopt, QStringLiteral("Break"),
                    Palette::accent()},
                   kHUDSeconds);
        Platform::sounds().play(kFocusDoneSound);
        schedule(breakLength);
    } else {
        m_hud.show({QStringLiteral("timer"), std::nullopt, QStringLiteral("Go!"), Palette::accent()},
                   kHUDSeconds);
        Platform::sounds().play(kBreakDoneSound);
    }
    publish(before);
}

} // namespace kivro
