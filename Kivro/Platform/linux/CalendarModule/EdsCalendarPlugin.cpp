#include "Kivro/Platform/linux/CalendarModule/EdsCalendarPlugin.h"

#include "Kivro/Platform/linux/CalendarModule/EdsCalendarStore.h"

namespace kivro {

std::unique_ptr<CalendarStore> EdsCalendarPlugin::make() {
    return std::make_unique<EdsCalendarStore>();
}

} // namespace kivro
