#include "Kivro/App/FocusTimerPlug.h"

#include "Kivro/Base/NotchStatus.h"
#include "Kivro/Base/SettingsPages.h"
#include "Kivro/Chat/ChatSources.h"
#include "Kivro/FocusTimer/FocusCard.h"
#include "Kivro/FocusTimer/FocusTimer.h"
#include "Kivro/FocusTimer/FocusTimerSettingsSection.h"
#include "Kivro/Pet/PetModel.h"

namespace kivro {

void plugFocusTimer() {
    static bool plugged = false;
    if (plugged)
        return;
    plugged = true;
    FocusTimer& timer = FocusTimer::shared();
    QObject::connect(&timer, &FocusTimer::petSignal, &PetModel::shared(), &PetModel::send);
    auto showFocus = [&timer] {
        NotchStatus::shared().setFocus(timer.phase() == FocusTimer::Phase::rest
                                           ? NotchStatus::FocusPhase::rest
                                           : NotchStatus::FocusPhase::focus,
                                       timer.endDate());
    };
    QObject::connect(&timer, &FocusTimer::changed, &NotchStatus::shared(), showFocus);
    showFocus();
    ChatSources::shared().focus = [] {
        const FocusTimer& t = FocusTimer::shared();
        return ChatSources::Focus{t.running(), t.running() && t.phase() == FocusTimer::Phase::focus,
                                  t.completedToday()};
    };
}

QWidget* makeFocusTimerCard(QWidget* parent) {
    return new FocusCard(parent);
}

QString focusTimerMenuTitle() {
    return FocusTimer::shared().endDate() ? QStringLiteral("Pause Focus Timer")
                                          : QStringLiteral("Start Focus Timer");
}

void toggleFocusTimer() {
    // Decided at the click: the timer may have moved since the menu opened.
    FocusTimer& timer = FocusTimer::shared();
    if (timer.endDate())
        timer.pause();
    else
        timer.start();
}

void addFocusTimerSettings(SettingsPages& pages, Settings& settings) {
    pages.add(SettingsPlace::focusTimer, QStringLiteral("Focus Timer"),
              [&settings](TrustPoll&, QWidget* parent) {
                  return new FocusTimerSettingsSection(settings, FocusTimer::focusMinutes(),
                                                       FocusTimer::restMinutes(), parent);
              });
}

} // namespace kivro
