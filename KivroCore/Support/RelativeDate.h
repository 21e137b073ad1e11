#pragma once

#include "KivroCore/Support/Dates.h"

#include <string>
#include <string_view>

namespace kivro::dates {

// How long ago (or ahead) `date` is from `now`, numeric with narrow units in `locale`
// ("5 min. ago", "in 2 hr."), in the largest unit that fits: seconds, minutes, hours, days,
// weeks, months, years. An empty locale is the process's default.
std::string relativeNarrow(TimePoint date, TimePoint now, std::string_view locale = {});

// The same with wide units, named where the locale has a name ("yesterday", "3 days ago").
std::string relativeNamed(TimePoint date, TimePoint now, std::string_view locale = {});

} // namespace kivro::dates
