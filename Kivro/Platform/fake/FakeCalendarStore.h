#pragma once

#include "Kivro/Platform/CalendarStore.h"

namespace kivro {

// Holds the calendars a test gives it; `changed` when told.
class FakeCalendarStore final : public CalendarStore {
public:
    void start(TimePoint from, TimePoint to) override {
        started = true;
        setWindow(from, to);
    }
    void setWindow(TimePoint from, TimePoint to) override {
        windowFrom = from;
        windowTo = to;
    }
    void refresh() override { ++refreshes; }
    bool hasCalendars() const override { return !list.empty(); }
    std::vector<Calendar> calendars() const override { return list; }
    std::vector<std::string> ownAddresses() const override { return addresses; }

    void set(std::vector<Calendar> calendars) {
        list = std::move(calendars);
        emit changed();
    }

    bool started = false;
    int refreshes = 0;
    TimePoint windowFrom;
    TimePoint windowTo;
    std::vector<Calendar> list;
    std::vector<std::string> addresses;
};

} // namespace kivro
