#pragma once

#include "Kivro/Platform/CalendarStore.h"

#include <QtPlugin>

#include <memory>

namespace kivro {

// The desktop's calendar store, served by the module kivro-calendar.so (Evolution Data Server
// through libecal; Kivro/Platform/linux/CalendarModule), loaded once the app runs.
class CalendarStoreModule {
public:
    static constexpr const char* kModule = "kivro-calendar.so";

    virtual ~CalendarStoreModule() = default;
    virtual std::unique_ptr<CalendarStore> make() = 0;
};

} // namespace kivro

#define KivroCalendarStoreModule_iid "com.nelu.kivro.CalendarStoreModule/1"
Q_DECLARE_INTERFACE(kivro::CalendarStoreModule, KivroCalendarStoreModule_iid)
