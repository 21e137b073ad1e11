#include "Kivro/App/CalendarPlug.h"

#include "Kivro/App/AppParts.h"

#include "Kivro/Base/AppActions.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Base/SettingsPages.h"
#include "Kivro/Calendar/CalendarModel.h"
#include "Kivro/Calendar/CalendarSettingsSection.h"
#include "Kivro/Calendar/EventCard.h"
#include "Kivro/Pet/PetModel.h"

namespace kivro {

void plugCalendar(AppParts& parts, Settings& settings) {
    parts.actions().eventCard = [&parts](QWidget* parent) -> QWidget* {
        return new EventCard(parts.calendar(), parts.settings(), dates::now, parent);
    };
    CalendarModel& calendar = parts.calendar();
    if (parts.once("calendarModel"))
        QObject::connect(&calendar, &CalendarModel::petSignal, &parts.pet(), &PetModel::send);
    if (calendar.authorized() && CalendarModel::enabled(settings))
        calendar.begin();
}

void addCalendarSettings(AppParts& parts, SettingsPages& pages, Settings& settings) {
    pages.add(SettingsPlace::calendar, QStringLiteral("Calendar"),
              [&parts, &settings](TrustPoll&, QWidget* parent) {
                  return new CalendarSettingsSection(settings, parts.calendar(), parent);
              });
}

} // namespace kivro
