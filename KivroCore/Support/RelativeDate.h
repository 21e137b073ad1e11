#pragma once

#include "KivroCore/Support/Dates.h"

#include <string>
#include <string_view>

namespace kivro::dates {

// How long ago (or ahead) `date` is from `now`, numeric with narrow units in `locale`
// ("5 min. ago", "in 2 hr."), in the largest unit that fits: seconds, minutes, hours, days,
// weeks, months, years. An empty locale is the process's default.
std::string relativeNarrow(TimePoint date, TimePoint now, std::string_view locale = {});
// The same span in words with full unit names, using the locale's names where it has them
// ("yesterday", "in 3 hours", "2 weeks ago").
std::string relativeNamed(TimePoint date, TimePoint now, std::string_view locale = {});
// When either form of `date` next reads differently than at `now` (a date ahead changes just after
// the moment returned), so a view that shows it needs a new text only then: each second while it
// is under a minute away, each minute while under an hour, and so on.
TimePoint nextRelativeChange(TimePoint date, TimePoint now);
// A distance in whole calendar days in words, never finer than a day ("today", "tomorrow",
// "in 3 days", "next week").
std::string relativeNamedDays(int days, std::string_view locale = {});

} // namespace kivro::dates
