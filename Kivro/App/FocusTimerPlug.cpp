#include "Kivro/App/FocusTimerPlug.h"

#include "Kivro/App/AppParts.h"

#include "Kivro/Base/Settings.h"
#include "Kivro/Base/SettingsPages.h"
#include "Kivro/Chat/ChatSources.h"
#include "Kivro/FocusTimer/FocusCard.h"
#include "Kivro/FocusTimer/FocusTimer.h"
#include "Kivro/FocusTimer/FocusTimerSettingsSection.h"
#include "Kivro/Pet/PetModel.h"

namespace kivro {

void plugFocusTimer(AppParts& parts) {
    if (!parts.once("focusTimer"))
        return;
    FocusTimer& timer = parts.focusTimer();
    QObject::connect(&timer, &FocusTimer::petSignal, &parts.pet(), &PetModel::send);
    parts.chatSources().focus = [&parts] {
        const FocusTimer& t = parts.focusTimer();
        return ChatSources::Focus{t.running(), t.running() && t.phase() == FocusTimer::Phase::focus,
                                  t.completedToday()};
    };
}

QWidget* makeFocusTimerCard(AppParts& parts, QWidget* parent) {
    return new FocusCard(parts.focusTimer(), parts.settings(), parent);
}

QString focusTimerMenuTitle(FocusTimer& timer) {
    return timer.endDate() ? QStringLiteral("Pause Focus Timer") : QStringLiteral("Start Focus Timer");
}

void toggleFocusTimer(FocusTimer& timer) {
    // Decided at the click: the timer may have moved since the menu opened.
    if (timer.endDate())
        timer.pause();
    else
        timer.start();
}

void addFocusTimerSettings(SettingsPages& pages, Settings& settings) {
    pages.add(SettingsPlace::focusTimer, QStringLiteral("Focus Timer"),
              [&settings](TrustPoll&, QWidget* parent) {
                  return new FocusTimerSettingsSection(settings, FocusTimer::focusMinutes(settings),
                                                       FocusTimer::restMinutes(settings), parent);
              });
}

} // namespace kivro
