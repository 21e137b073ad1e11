#include "Kivro/Platform/CalendarStore.h"

namespace kivro::Platform {

namespace backend {
std::unique_ptr<CalendarStore> makeCalendarStore();
}

namespace {
std::unique_ptr<CalendarStore>& slot() {
    static std::unique_ptr<CalendarStore> instance;
    return instance;
}
} // namespace

CalendarStore& calendarStore() {
    if (!slot())
        slot() = backend::makeCalendarStore();
    return *slot();
}

void setCalendarStore(std::unique_ptr<CalendarStore> store) {
    slot() = std::move(store);
}

} // namespace kivro::Platform
