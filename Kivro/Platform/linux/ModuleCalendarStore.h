#pragma once

#include "Kivro/Platform/CalendarStore.h"

#include <memory>
#include <optional>
#include <utility>

namespace kivro {

// The desktop's calendar store from its module, loaded in the event loop's turn after start() so
// that the notch is up first. Until then, and for good when the module is missing (logged once),
// it is a store that knows no calendars, like a desktop without the calendar service.
class ModuleCalendarStore final : public CalendarStore {
public:
    ModuleCalendarStore();
    ~ModuleCalendarStore() override;

    void start(TimePoint from, TimePoint to) override;
    void setWindow(TimePoint from, TimePoint to) override;
    void refresh() override;
    bool hasCalendars() const override;
    std::vector<Calendar> calendars() const override;
    std::vector<std::string> ownAddresses() const override;

    // Loads the module now, if start() has not yet (tests).
    CalendarStore* loaded();

private:
    std::unique_ptr<CalendarStore> m_store;
    std::optional<std::pair<TimePoint, TimePoint>> m_window;
    bool m_tried = false;
};

} // namespace kivro
