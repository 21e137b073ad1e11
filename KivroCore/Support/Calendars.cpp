#include "KivroCore/Support/Calendars.h"

#include "KivroCore/Text/Unicode.h"

#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <cmath>

namespace kivro::calendars {

namespace {

// ICU keeps moments in milliseconds since 1970 and misbehaves on NaN or infinity, which a
// hand-edited date could hold.
std::optional<UDate> toUDate(TimePoint t) {
    double millis = dates::unixSeconds(t) * 1000.0;
    if (!std::isfinite(millis))
        return std::nullopt;
    return millis;
}

int field(icu::Calendar& calendar, UCalendarDateFields which) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t value = calendar.get(which, status);
    return U_FAILURE(status) ? 0 : value;
}

} // namespace

std::unique_ptr<icu::Calendar> make(std::string_view timeZone, std::string_view locale) {
    icu::TimeZone* zone = timeZone.empty() ? icu::TimeZone::createDefault()
                                           : icu::TimeZone::createTimeZone(text::toUnicode(timeZone));
    icu::Locale where = locale.empty() ? icu::Locale::getDefault() : icu::Locale(std::string(locale).c_str());
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(zone, where, status));
    if (U_FAILURE(status) || !calendar) {
        status = U_ZERO_ERROR;
        calendar = std::make_unique<icu::GregorianCalendar>(icu::TimeZone::getGMT()->clone(), status);
    }
    return calendar;
}

YearMonthDay yearMonthDay(const icu::Calendar& calendar, TimePoint t) {
    auto millis = toUDate(t);
    if (!millis)
        return {};
    std::unique_ptr<icu::Calendar> c(calendar.clone());
    UErrorCode status = U_ZERO_ERROR;
    c->setTime(*millis, status);
    if (U_FAILURE(status))
        return {};
    YearMonthDay out;
    out.year = field(*c, UCAL_YEAR);
    // ICU counts months from 0; a month it cannot give stays 0 rather than becoming 1.
    UErrorCode monthStatus = U_ZERO_ERROR;
    int32_t month = c->get(UCAL_MONTH, monthStatus);
    out.month = U_FAILURE(monthStatus) ? 0 : month + 1;
    out.day = field(*c, UCAL_DATE);
    return out;
}

std::optional<TimePoint> startOfPreviousDay(const icu::Calendar& calendar, TimePoint t) {
    auto millis = toUDate(t);
    if (!millis)
        return std::nullopt;
    std::unique_ptr<icu::Calendar> c(calendar.clone());
    UErrorCode status = U_ZERO_ERROR;
    c->setTime(*millis, status);
    // Reading the day first pins it; the time fields are then cleared to the day's start.
    c->get(UCAL_DATE, status);
    if (U_FAILURE(status))
        return std::nullopt;
    c->set(UCAL_HOUR_OF_DAY, 0);
    c->set(UCAL_MINUTE, 0);
    c->set(UCAL_SECOND, 0);
    c->set(UCAL_MILLISECOND, 0);
    c->add(UCAL_DATE, -1, status);
    UDate result = c->getTime(status);
    if (U_FAILURE(status) || !std::isfinite(result))
        return std::nullopt;
    return dates::fromUnixSeconds(result / 1000.0);
}

} // namespace kivro::calendars
