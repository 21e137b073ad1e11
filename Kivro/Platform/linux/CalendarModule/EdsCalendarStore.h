#pragma once

#include "Kivro/Platform/CalendarStore.h"

#include <map>
#include <memory>
#include <string>

namespace kivro {

// The desktop's calendars through Evolution Data Server (the store of GNOME Calendar, Evolution and
// the online accounts): the source registry lists every enabled calendar, and one live view per
// calendar over a window wider than the asked one keeps its events current. All calls are
// asynchronous on GLib's main loop, which is Qt's event loop here; without the service nothing
// ever arrives and nothing fails.
class EdsCalendarStore final : public CalendarStore {
public:
    EdsCalendarStore();
    ~EdsCalendarStore() override;

    void start(TimePoint from, TimePoint to) override;
    void setWindow(TimePoint from, TimePoint to) override;
    void refresh() override;
    bool hasCalendars() const override;
    std::vector<Calendar> calendars() const override;
    std::vector<std::string> ownAddresses() const override;

    struct Private;

private:
    std::unique_ptr<Private> d;
};

} // namespace kivro
