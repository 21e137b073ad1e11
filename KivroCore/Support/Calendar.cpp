#include "KivroCore/Support/Calendar.h"

#include "KivroCore/Text/Unicode.h"

#include <unicode/gregocal.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <chrono>
#include <cmath>

namespace kivro {

namespace {

const icu::Locale& posixLocale() {
    static const icu::Locale locale("en_US_POSIX");
    return locale;
}

std::unique_ptr<icu::GregorianCalendar> makeCalendar(const icu::TimeZone& zone) {
    UErrorCode status = U_ZERO_ERROR;
    auto calendar = std::make_unique<icu::GregorianCalendar>(zone, posixLocale(), status);
    if (U_FAILURE(status))
        return nullptr;
    calendar->setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
    calendar->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
    return calendar;
}

UDate toUDate(TimePoint t) {
    return dates::unixSeconds(t) * 1000.0;
}

// ICU misbehaves on NaN or infinity, which a hand-edited date could hold, and silently clamps moments
// beyond its range of about 5.8 million years either side of 1970.
std::optional<UDate> finiteUDate(TimePoint t) {
    constexpr UDate kLimit = 183882168921600000.0;
    UDate millis = toUDate(t);
    if (!std::isfinite(millis) || millis > kLimit || millis < -kLimit)
        return std::nullopt;
    return millis;
}
TimePoint fromUDate(UDate d) {
    return dates::fromUnixSeconds(d / 1000.0);
}

} // namespace

Calendar::Calendar(std::string_view timeZoneId) {
    std::unique_ptr<icu::TimeZone> zone;
    if (timeZoneId.empty())
        zone.reset(icu::TimeZone::detectHostTimeZone());
    else
        zone.reset(icu::TimeZone::createTimeZone(text::toUnicode(timeZoneId)));
    icu::UnicodeString id;
    zone->getID(id);
    m_zoneId = text::toUtf8(id);
    m_zone = std::move(zone);
}

Calendar Calendar::current() {
    return Calendar();
}

Calendar::Components Calendar::components(TimePoint t) const {
    Components out;
    auto millis = finiteUDate(t);
    auto calendar = makeCalendar(*m_zone);
    if (!millis || !calendar)
        return out;
    UErrorCode status = U_ZERO_ERROR;
    calendar->setTime(*millis, status);
    out.year = calendar->get(UCAL_EXTENDED_YEAR, status);
    out.month = calendar->get(UCAL_MONTH, status) + 1;
    out.day = calendar->get(UCAL_DATE, status);
    out.hour = calendar->get(UCAL_HOUR_OF_DAY, status);
    out.minute = calendar->get(UCAL_MINUTE, status);
    out.second = calendar->get(UCAL_SECOND, status);
    out.weekday = calendar->get(UCAL_DAY_OF_WEEK, status);
    if (U_FAILURE(status))
        return Components{};
    return out;
}

std::optional<TimePoint> Calendar::date(int year, int month, int day, int hour, int minute,
                                        int second) const {
    using namespace std::chrono;
    if (month < 1 || month > 12 || day < 1 || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
        second < 0 || second > 59)
        return std::nullopt;
    if (!year_month_day(std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                        std::chrono::day(static_cast<unsigned>(day)))
             .ok())
        return std::nullopt;
    auto calendar = makeCalendar(*m_zone);
    if (!calendar)
        return std::nullopt;
    calendar->clear();
    calendar->set(UCAL_EXTENDED_YEAR, year);
    calendar->set(UCAL_MONTH, month - 1);
    calendar->set(UCAL_DATE, day);
    calendar->set(UCAL_HOUR_OF_DAY, hour);
    calendar->set(UCAL_MINUTE, minute);
    calendar->set(UCAL_SECOND, second);
    UErrorCode status = U_ZERO_ERROR;
    UDate when = calendar->getTime(status);
    if (U_FAILURE(status))
        return std::nullopt;
    return fromUDate(when);
}

std::optional<TimePoint> Calendar::dateBySettingTime(TimePoint day, int hour, int minute, int second) const {
    if (!finiteUDate(day))
        return std::nullopt;
    Components c = components(day);
    if (c.month == 0)
        return std::nullopt;
    return date(c.year, c.month, c.day, hour, minute, second);
}

TimePoint Calendar::startOfDay(TimePoint t) const {
    Components c = components(t);
    return date(c.year, c.month, c.day).value_or(t);
}

std::optional<TimePoint> Calendar::addingDays(TimePoint t, int days) const {
    auto millis = finiteUDate(t);
    auto calendar = makeCalendar(*m_zone);
    if (!millis || !calendar)
        return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    calendar->setTime(*millis, status);
    calendar->add(UCAL_DATE, days, status);
    UDate when = calendar->getTime(status);
    if (U_FAILURE(status) || !std::isfinite(when))
        return std::nullopt;
    return fromUDate(when);
}

bool Calendar::isSameDay(TimePoint a, TimePoint b) const {
    Components x = components(a);
    Components y = components(b);
    return x.year == y.year && x.month == y.month && x.day == y.day;
}

std::string Calendar::format(TimePoint t, std::string_view pattern) const {
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat formatter(text::toUnicode(pattern), posixLocale(), status);
    if (U_FAILURE(status))
        return {};
    formatter.setTimeZone(*m_zone);
    if (auto calendar = makeCalendar(*m_zone))
        formatter.setCalendar(*calendar);
    icu::UnicodeString out;
    formatter.format(toUDate(t), out);
    return text::toUtf8(out);
}

std::optional<TimePoint> Calendar::parse(std::string_view text, std::string_view pattern) const {
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat formatter(text::toUnicode(pattern), posixLocale(), status);
    if (U_FAILURE(status))
        return std::nullopt;
    if (auto calendar = makeCalendar(*m_zone))
        formatter.setCalendar(*calendar);
    formatter.setTimeZone(*m_zone);
    formatter.setLenient(false);
    icu::UnicodeString source = text::toUnicode(text);
    icu::ParsePosition position(0);
    UDate when = formatter.parse(source, position);
    if (position.getErrorIndex() >= 0 || position.getIndex() != source.length())
        return std::nullopt;
    return fromUDate(when);
}

} // namespace kivro
