#include "KivroCore/Support/RelativeDate.h"

#include "KivroCore/Text/Unicode.h"

#include <unicode/locid.h>
#include <unicode/reldatefmt.h>

#include <cmath>
#include <memory>

namespace kivro::dates {

namespace {
// `seconds` from now in the largest unit that fits, never below `smallest`.
std::string relative(double seconds, std::string_view locale, bool named,
                     URelativeDateTimeUnit smallest = UDAT_REL_UNIT_SECOND) {
    const double magnitude = std::fabs(seconds);
    struct Step {
        double size;
        URelativeDateTimeUnit unit;
    };
    static constexpr Step steps[] = {
        {31'536'000, UDAT_REL_UNIT_YEAR}, {2'592'000, UDAT_REL_UNIT_MONTH}, {604'800, UDAT_REL_UNIT_WEEK},
        {86'400, UDAT_REL_UNIT_DAY},      {3'600, UDAT_REL_UNIT_HOUR},      {60, UDAT_REL_UNIT_MINUTE},
        {1, UDAT_REL_UNIT_SECOND},
    };
    double value = 0;
    URelativeDateTimeUnit unit = smallest;
    for (const Step& step : steps) {
        if (magnitude >= step.size || step.unit == smallest) {
            value = std::trunc(seconds / step.size);
            unit = step.unit;
            break;
        }
    }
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

double secondsBetween(TimePoint date, TimePoint now) {
    return std::chrono::duration<double>(date - now).count();
}
} // namespace

std::string relativeNarrow(TimePoint date, TimePoint now, std::string_view locale) {
    return relative(secondsBetween(date, now), locale, false);
}

std::string relativeNamed(TimePoint date, TimePoint now, std::string_view locale) {
    return relative(secondsBetween(date, now), locale, true);
}

std::string relativeNamedDays(int days, std::string_view locale) {
    return relative(days * 86'400.0, locale, true, UDAT_REL_UNIT_DAY);
}

} // namespace kivro::dates
