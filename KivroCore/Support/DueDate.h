#pragma once

#include "KivroCore/Support/Calendar.h"
#include "KivroCore/Support/Dates.h"

#include <string>
#include <string_view>

// A to-do's due date is a moment or a calendar date without a time. A calendar date ("2026-01-09")
// is kept as that date's midnight UTC, but it names a day wherever the user is: it is shown and
// compared as that day in the user's zone, never as the moment it is kept as.
namespace kivro::dueDate {

// Whether `due` is a calendar date: kept as an exact midnight UTC.
bool isCalendarDate(TimePoint due);
// When `due` begins in `calendar`: a calendar date's midnight there, a moment as it is.
TimePoint start(TimePoint due, const Calendar& calendar);
// Whole calendar days from today in `calendar` to the day of `due` (1 is tomorrow, -1 yesterday).
int daysAway(TimePoint due, TimePoint now, const Calendar& calendar);
// In words: a calendar date by whole days ("today", "tomorrow", "in 3 days"), a moment as
// dates::relativeNamed does.
std::string relativeNamed(TimePoint due, TimePoint now, const Calendar& calendar,
                          std::string_view locale = {});
// A calendar date as "2026-01-09", a moment in ISO 8601 UTC.
std::string iso(TimePoint due);

} // namespace kivro::dueDate
