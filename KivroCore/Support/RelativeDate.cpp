#include "KivroCore/Support/RelativeDate.h"

#include "KivroCore/Text/Unicode.h"

#include <unicode/locid.h>
#include <unicode/reldatefmt.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>

namespace kivro::dates {

namespace {
struct Step {
    double size;
    URelativeDateTimeUnit unit;
};
// Largest first; a span shorter than a minute counts in seconds.
constexpr Step kSteps[] = {
    {31'536'000, UDAT_REL_UNIT_YEAR}, {2'592'000, UDAT_REL_UNIT_MONTH}, {604'800, UDAT_REL_UNIT_WEEK},
    {86'400, UDAT_REL_UNIT_DAY},      {3'600, UDAT_REL_UNIT_HOUR},      {60, UDAT_REL_UNIT_MINUTE},
    {1, UDAT_REL_UNIT_SECOND},
};

const Step& stepFor(double magnitude) {
    for (const Step& step : kSteps)
        if (magnitude >= step.size)
            return step;
    return kSteps[std::size(kSteps) - 1];
}

constexpr double kDaySeconds = 86'400;

// `seconds` ahead (behind when negative) in the largest unit that fits, never one shorter than
// `finest` seconds.
std::string relative(double seconds, std::string_view locale, bool named, double finest = 1) {
    const Step* found = &stepFor(std::fabs(seconds));
    while (found->size < finest)
        --found;
    const Step& step = *found;
    const double value = std::trunc(seconds / step.size);
    const URelativeDateTimeUnit unit = step.unit;
    const icu::Locale where =
        locale.empty() ? icu::Locale::getDefault() : icu::Locale(std::string(locale).c_str());
    UErrorCode status = U_ZERO_ERROR;
    icu::RelativeDateTimeFormatter formatter(where, nullptr, named ? UDAT_STYLE_LONG : UDAT_STYLE_NARROW,
                                             UDISPCTX_CAPITALIZATION_NONE, status);
    if (U_FAILURE(status))
        return {};
    icu::UnicodeString out;
    // Exactly now reads as "0 sec. ago", not "in 0 sec.".
    if (named)
        formatter.format(value == 0 ? -0.0 : value, unit, out, status);
    else
        formatter.formatNumeric(value == 0 ? -0.0 : value, unit, out, status);
    if (U_FAILURE(status))
        return {};
    return text::toUtf8(out);
}
} // namespace

std::string relativeNarrow(TimePoint date, TimePoint now, std::string_view locale) {
    return relative(std::chrono::duration<double>(date - now).count(), locale, false);
}

std::string relativeNamed(TimePoint date, TimePoint now, std::string_view locale) {
    return relative(std::chrono::duration<double>(date - now).count(), locale, true);
}

std::string relativeNamedDays(int days, std::string_view locale) {
    return relative(days * kDaySeconds, locale, true, kDaySeconds);
}

TimePoint nextRelativeChange(TimePoint date, TimePoint now) {
    const double seconds = std::chrono::duration<double>(date - now).count();
    const double magnitude = std::fabs(seconds);
    const double size = stepFor(magnitude).size;
    double until = 0;
    if (seconds > 0) {
        // Ahead: the count drops when the span falls below its current whole number of units;
        // under a second it already reads as now, and does until a second has passed.
        const double whole = std::floor(seconds / size) * size;
        until = whole > 0 ? seconds - whole : seconds + 1;
    } else {
        // Behind: the next whole unit, or the next larger unit when that comes first.
        until = (std::floor(magnitude / size) + 1) * size - magnitude;
        for (const Step& step : kSteps)
            if (step.size > magnitude)
                until = std::min(until, step.size - magnitude);
    }
    return now + std::chrono::duration<double>(until);
}

} // namespace kivro::dates
