#include "KivroCore/Support/Calendar.h"

#include "KivroCore/Text/Unicode.h"

#include <unicode/gregocal.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <map>
#include <mutex>

namespace kivro {

namespace {

const icu::Locale& posixLocale() {
    static const icu::Locale locale("en_US_POSIX");
    return locale;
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

// The wall-clock fields of a moment, from the zone's offset alone. ICU's calendar gives the same
// from 1900 to 9999 (before 1582 it switches to the Julian calendar); outside those years, nothing.
struct LocalTime {
    std::chrono::sys_days date;
    std::chrono::year_month_day ymd;
    std::int64_t inDay = 0; // milliseconds since midnight
    int hour() const { return static_cast<int>(inDay / 3'600'000); }
    int minute() const { return static_cast<int>(inDay / 60'000 % 60); }
    int second() const { return static_cast<int>(inDay / 1000 % 60); }
};

std::optional<LocalTime> localTime(UDate millis, const icu::TimeZone& zone) {
    using namespace std::chrono;
    constexpr std::int64_t msPerDay = 86'400'000;
    UErrorCode status = U_ZERO_ERROR;
    std::int32_t raw = 0, dst = 0;
    zone.getOffset(millis, false, raw, dst, status);
    if (U_FAILURE(status))
        return std::nullopt;
    const auto local = static_cast<std::int64_t>(std::floor(millis)) + raw + dst;
    const std::int64_t day = local >= 0 ? local / msPerDay : -((-local + msPerDay - 1) / msPerDay);
    LocalTime out{sys_days{days(day)}, {}, local - day * msPerDay};
    out.ymd = year_month_day(out.date);
    if (const int year = static_cast<int>(out.ymd.year()); year < 1900 || year > 9999)
        return std::nullopt;
    return out;
}

// Patterns made only of numbers and English names are written here: the first ICU formatter loads
// about 2 ms of locale data, which a short-lived process such as the MCP command pays for each
// call. Other patterns, and moments localTime() cannot place, go to ICU.
std::optional<std::string> formatPlainFields(UDate millis, const icu::TimeZone& zone,
                                             std::string_view pattern) {
    const auto local = localTime(millis, zone);
    if (!local)
        return std::nullopt;
    const int year = static_cast<int>(local->ymd.year());
    const int month = static_cast<int>(static_cast<unsigned>(local->ymd.month()));
    const int hour = local->hour();
    static constexpr const char* months[] = {"January",   "February", "March",    "April",
                                             "May",       "June",     "July",     "August",
                                             "September", "October",  "November", "December"};
    static constexpr const char* weekdays[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                               "Thursday", "Friday", "Saturday"};
    auto number = [](std::string& out, int value, int width) {
        std::string digits = std::to_string(value);
        if (static_cast<int>(digits.size()) < width)
            out.append(static_cast<std::size_t>(width) - digits.size(), '0');
        out += digits;
    };
    auto name = [](std::string& out, std::string_view full, int count) {
        out += count >= 4 ? full : full.substr(0, 3);
    };
    std::string out;
    for (std::size_t i = 0; i < pattern.size();) {
        const char letter = pattern[i];
        std::size_t end = i;
        while (end < pattern.size() && pattern[end] == letter)
            ++end;
        const int count = static_cast<int>(end - i);
        i = end;
        if (!std::isalpha(static_cast<unsigned char>(letter))) {
            if (letter == '\'' || static_cast<unsigned char>(letter) >= 0x80)
                return std::nullopt;
            out.append(static_cast<std::size_t>(count), letter);
            continue;
        }
        // The letters and widths written here; any other goes to ICU.
        const bool written = letter == 'y'                    ? count == 4
                             : letter == 'M' || letter == 'E' ? count <= 4
                             : letter == 'a'                  ? count == 1
                                             : std::string_view("dhHms").contains(letter) && count <= 2;
        if (!written)
            return std::nullopt;
        switch (letter) {
        case 'y':
            number(out, year, 4);
            break;
        case 'M':
            if (count <= 2)
                number(out, month, count);
            else
                name(out, months[month - 1], count);
            break;
        case 'E':
            name(out, weekdays[std::chrono::weekday(local->date).c_encoding()], count);
            break;
        case 'a':
            out += hour < 12 ? "AM" : "PM";
            break;
        case 'd':
            number(out, static_cast<int>(static_cast<unsigned>(local->ymd.day())), count);
            break;
        case 'h':
            number(out, hour % 12 == 0 ? 12 : hour % 12, count);
            break;
        case 'H':
            number(out, hour, count);
            break;
        case 'm':
            number(out, local->minute(), count);
            break;
        default: // 's'
            number(out, local->second(), count);
            break;
        }
    }
    return out;
}

} // namespace

struct Calendar::Made {
    std::mutex lock;
    std::unique_ptr<icu::GregorianCalendar> calendar;
    bool calendarFailed = false;
    std::map<std::string, std::unique_ptr<icu::SimpleDateFormat>, std::less<>> formatters;
};

std::unique_ptr<icu::GregorianCalendar> Calendar::makeCalendar() const {
    std::lock_guard guard(m_made->lock);
    if (!m_made->calendar && !m_made->calendarFailed) {
        UErrorCode status = U_ZERO_ERROR;
        auto calendar = std::make_unique<icu::GregorianCalendar>(*m_zone, posixLocale(), status);
        if (U_FAILURE(status)) {
            m_made->calendarFailed = true;
            return nullptr;
        }
        calendar->setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
        calendar->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
        m_made->calendar = std::move(calendar);
    }
    if (!m_made->calendar)
        return nullptr;
    return std::unique_ptr<icu::GregorianCalendar>(m_made->calendar->clone());
}

Calendar::Calendar(std::string_view timeZoneId) : m_made(std::make_shared<Made>()) {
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
    if (const auto local = millis ? localTime(*millis, *m_zone) : std::nullopt)
        return {static_cast<int>(local->ymd.year()),
                static_cast<int>(static_cast<unsigned>(local->ymd.month())),
                static_cast<int>(static_cast<unsigned>(local->ymd.day())),
                local->hour(),
                local->minute(),
                local->second(),
                static_cast<int>(std::chrono::weekday(local->date).c_encoding()) + 1};
    auto calendar = makeCalendar();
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
    auto calendar = makeCalendar();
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
    auto calendar = makeCalendar();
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
    if (auto millis = finiteUDate(t))
        if (auto plain = formatPlainFields(*millis, *m_zone, pattern))
            return *std::move(plain);
    std::unique_lock guard(m_made->lock);
    auto it = m_made->formatters.find(pattern);
    if (it == m_made->formatters.end()) {
        guard.unlock();
        UErrorCode status = U_ZERO_ERROR;
        auto formatter =
            std::make_unique<icu::SimpleDateFormat>(text::toUnicode(pattern), posixLocale(), status);
        if (U_FAILURE(status))
            return {};
        formatter->setTimeZone(*m_zone);
        if (auto calendar = makeCalendar())
            formatter->setCalendar(*calendar);
        guard.lock();
        it = m_made->formatters.try_emplace(std::string(pattern), std::move(formatter)).first;
    }
    // A formatter keeps its calendar's time between calls: one caller at a time, under the lock.
    icu::UnicodeString out;
    it->second->format(toUDate(t), out);
    return text::toUtf8(out);
}

std::optional<TimePoint> Calendar::parse(std::string_view text, std::string_view pattern) const {
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat formatter(text::toUnicode(pattern), posixLocale(), status);
    if (U_FAILURE(status))
        return std::nullopt;
    if (auto calendar = makeCalendar())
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
