#pragma once

#include "KivroCore/Support/Dates.h"

#include <string>
#include <string_view>

namespace kivro::dates {

// How long ago (or ahead) `date` is from `now`, numeric with narrow units in `locale`
// ("5 min. ago", "in 2 hr."), in the largest unit that fits: seconds, minutes, hours, days,
// weeks, months, years. An empty locale is the process's default.
std::string relativeNarrow(TimePoint date, TimePoint now, std::string_view locale = {});

// The same span in words, with named phrases where the language has them ("now", "yesterday",
// "5 minutes ago", "last week").
std::string relativeNamed(TimePoint date, TimePoint now, std::string_view locale = {});

} // namespace kivro::dates
