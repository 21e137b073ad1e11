#include "Kivro/App/CalendarPlug.h"

#include "Kivro/Base/AppActions.h"
#include "Kivro/Base/Settings.h"
#include "Kivro/Base/SettingsPages.h"
#include "Kivro/Calendar/CalendarModel.h"
#include "Kivro/Calendar/CalendarSettingsSection.h"
#include "Kivro/Calendar/EventCard.h"
#include "Kivro/Pet/PetModel.h"

namespace kivro {

void plugCalendar(Settings& settings) {
    AppActions::shared().eventCard = [](QWidget* parent) -> QWidget* {
        return new EventCard(CalendarModel::shared(), Settings::shared(), dates::now, parent);
    };
    CalendarModel& calendar = CalendarModel::shared();
    QObject::connect(&calendar, &CalendarModel::petSignal, &PetModel::shared(), &PetModel::send,
                     Qt::UniqueConnection);
    if (calendar.authorized() && CalendarModel::enabled(settings))
        calendar.begin();
}

void addCalendarSettings(SettingsPages& pages, Settings& settings) {
    pages.add(SettingsPlace::calendar, QStringLiteral("Calendar"), [&settings](TrustPoll&, QWidget* parent) {
        return new CalendarSettingsSection(settings, CalendarModel::shared(), parent);
    });
}

} // namespace kivro
