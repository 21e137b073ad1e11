#include "Kivro/App/CalendarPlug.h"

#include "Kivro/Base/AppActions.h"
#include "Kivro/Calendar/CalendarModel.h"
#include "Kivro/Calendar/EventCard.h"
#include "Kivro/Pet/PetModel.h"
#include "Kivro/Settings/Settings.h"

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

} // namespace kivro
