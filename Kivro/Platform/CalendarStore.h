#pragma once

#include "Kivro/Platform/Service.h"
#include "KivroCore/Support/Dates.h"

#include <QColor>
#include <QObject>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kivro {

// The desktop's own calendar store: every enabled calendar of the desktop's calendar app and its
// online accounts. It hands out each calendar's events near a window as iCalendar text, which the
// calendar model expands like the files of its folder.
class CalendarStore : public QObject {
    Q_OBJECT
public:
    struct Calendar {
        // One VCALENDAR holding the calendar's events near the window and the zones they name.
        std::string ics;
        // The colour the user gave the calendar, when the store keeps one.
        std::optional<QColor> color;
        // The name the user knows it by ("Work").
        std::string name = {};
    };

    using QObject::QObject;
    ~CalendarStore() override = default;

    // Connects to the store and starts watching [from, to]; `changed` follows each answer. A store
    // that is not on the machine never answers and never fails.
    virtual void start(TimePoint from, TimePoint to) = 0;
    // Moves the watched window (a cheap no-op while the old one still covers it).
    virtual void setWindow(TimePoint from, TimePoint to) = 0;
    // Reads the list of calendars again.
    virtual void refresh() = 0;
    // At least one enabled calendar is known.
    virtual bool hasCalendars() const = 0;
    virtual std::vector<Calendar> calendars() const = 0;
    // The user's own e-mail addresses (the desktop's accounts), where known.
    virtual std::vector<std::string> ownAddresses() const = 0;

signals:
    // The calendars or their events changed.
    void changed();
};

namespace Platform {
// The process's calendar store: Evolution Data Server through libecal.
template <> std::unique_ptr<CalendarStore> backend::make<CalendarStore>();
inline CalendarStore& calendarStore() {
    return service<CalendarStore>();
}
// Replaces it (tests; call before anything has used it).
inline void setCalendarStore(std::unique_ptr<CalendarStore> store) {
    setService(std::move(store));
}
} // namespace Platform

} // namespace kivro
