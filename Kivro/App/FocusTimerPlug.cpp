#include "Kivro/App/FocusTimerPlug.h"

#include "Kivro/Base/SettingsPages.h"
#include "Kivro/FocusTimer/FocusTimerSettingsSection.h"
#include "Kivro/Media/FocusTimer.h"

namespace kivro {

void addFocusTimerSettings(SettingsPages& pages, Settings& settings) {
    pages.add(SettingsPlace::focusTimer, QStringLiteral("Focus Timer"),
              [&settings](TrustPoll&, QWidget* parent) {
                  return new FocusTimerSettingsSection(settings, FocusTimer::focusMinutes(),
                                                       FocusTimer::restMinutes(), parent);
              });
}

} // namespace kivro
