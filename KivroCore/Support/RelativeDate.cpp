#include "KivroCore/Support/RelativeDate.h"

#include "KivroCore/Text/Unicode.h"

#include <unicode/locid.h>
#include <unicode/reldatefmt.h>

#include <cmath>
#include <memory>

namespace kivro::dates {

namespace {

struct Span {
    double value;
    URelativeDateTimeUnit unit;
};

// The largest unit that fits, its count truncated toward zero.
Span spanOf(TimePoint date, TimePoint now) {
    const double seconds = std::chrono::duration<double>(date - now).count();
    const double magnitude = std::fabs(seconds);
    struct Step {
        double size;
        URelativeDateTimeUnit unit;
    };
    static constexpr Step steps[] = {
        {31'536'000, UDAT_REL_UNIT_YEAR}, {2'592'000, UDAT_REL_UNIT_MONTH}, {604'800, UDAT_REL_UNIT_WEEK},
        {86'400, UDAT_REL_UNIT_DAY},      {3'600, UDAT_REL_UNIT_HOUR},      {60, UDAT_REL_UNIT_MINUTE},
    };
    for (const Step& step : steps)
        if (magnitude >= step.size)
            return {std::trunc(seconds / step.size), step.unit};
    return {std::trunc(seconds), UDAT_REL_UNIT_SECOND};
}

std::string formatted(TimePoint date, TimePoint now, std::string_view locale,
                      UDateRelativeDateTimeFormatterStyle style, bool named) {
    const Span span = spanOf(date, now);
    const icu::Locale where =
        locale.empty() ? icu::Locale::getDefault() : icu::Locale(std::string(locale).c_str());
    UErrorCode status = U_ZERO_ERROR;
    icu::RelativeDateTimeFormatter formatter(where, nullptr, style, UDISPCTX_CAPITALIZATION_NONE, status);
    if (U_FAILURE(status))
        return {};
    icu::UnicodeString out;
    // Exactly now reads as "0 sec. ago", not "in 0 sec.".
    const double value = span.value == 0 ? -0.0 : span.value;
    if (named)
        formatter.format(value, span.unit, out, status);
    else
        formatter.formatNumeric(value, span.unit, out, status);
    if (U_FAILURE(status))
        return {};
    return text::toUtf8(out);
}

} // namespace

std::string relativeNarrow(TimePoint date, TimePoint now, std::string_view locale) {
    return formatted(date, now, locale, UDAT_STYLE_NARROW, false);
}

std::string relativeNamed(TimePoint date, TimePoint now, std::string_view locale) {
    return formatted(date, now, locale, UDAT_STYLE_LONG, true);
}

} // namespace kivro::dates
