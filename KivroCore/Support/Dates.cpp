#include "KivroCore/Support/Dates.h"

#include "KivroCore/Text/Unicode.h"

#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <cmath>
#include <cstdio>
#include <ctime>
#include <memory>

namespace kivro::dates {

TimePoint now() {
    return std::chrono::time_point_cast<TimePoint::duration>(WallClock::now());
}

TimePoint fromUnixSeconds(double seconds) {
    return TimePoint(std::chrono::duration<double>(seconds));
}

double unixSeconds(TimePoint t) {
    return t.time_since_epoch().count();
}

TimePoint fromReferenceSeconds(double seconds) {
    return fromUnixSeconds(seconds + kReferenceEpochOffset);
}

double referenceSeconds(TimePoint t) {
    return unixSeconds(t) - kReferenceEpochOffset;
}

std::string iso8601(TimePoint t, bool fractionalSeconds) {
    double seconds = unixSeconds(t);
    double whole = std::floor(seconds);
    int millis = static_cast<int>(std::lround((seconds - whole) * 1000.0));
    if (millis == 1000) {
        whole += 1;
        millis = 0;
    }
    std::time_t tt = static_cast<std::time_t>(whole);
    std::tm tm{};
    gmtime_r(&tt, &tm);
    char buffer[64];
    if (fractionalSeconds)
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900,
                      tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, millis);
    else
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02dZ", tm.tm_year + 1900,
                      tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buffer;
}

namespace {
bool readDigits(std::string_view text, std::size_t& pos, std::size_t count, int& value) {
    if (pos + count > text.size())
        return false;
    value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        char c = text[pos + i];
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    pos += count;
    return true;
}

bool expect(std::string_view text, std::size_t& pos, char c) {
    if (pos < text.size() && text[pos] == c) {
        ++pos;
        return true;
    }
    return false;
}
} // namespace

std::optional<TimePoint> parseIso8601(std::string_view text) {
    std::size_t pos = 0;
    int year, month, day, hour, minute, second;
    if (!readDigits(text, pos, 4, year) || !expect(text, pos, '-') || !readDigits(text, pos, 2, month) ||
        !expect(text, pos, '-') || !readDigits(text, pos, 2, day) || !expect(text, pos, 'T') ||
        !readDigits(text, pos, 2, hour) || !expect(text, pos, ':') || !readDigits(text, pos, 2, minute) ||
        !expect(text, pos, ':') || !readDigits(text, pos, 2, second))
        return std::nullopt;
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
        return std::nullopt;
    double fraction = 0;
    if (expect(text, pos, '.')) {
        double scale = 0.1;
        std::size_t start = pos;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
            fraction += (text[pos] - '0') * scale;
            scale /= 10;
            ++pos;
        }
        if (pos == start)
            return std::nullopt;
    }
    int offsetSeconds = 0;
    if (expect(text, pos, 'Z')) {
    } else if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        int sign = text[pos] == '-' ? -1 : 1;
        ++pos;
        int oh, om;
        if (!readDigits(text, pos, 2, oh))
            return std::nullopt;
        expect(text, pos, ':');
        if (!readDigits(text, pos, 2, om))
            return std::nullopt;
        offsetSeconds = sign * (oh * 3600 + om * 60);
    } else {
        return std::nullopt;
    }
    if (pos != text.size())
        return std::nullopt;
    std::chrono::year_month_day ymd{std::chrono::year(year), std::chrono::month(static_cast<unsigned>(month)),
                                    std::chrono::day(static_cast<unsigned>(day))};
    if (!ymd.ok())
        return std::nullopt;
    double days = std::chrono::sys_days(ymd).time_since_epoch().count();
    double seconds = days * 86400.0 + hour * 3600 + minute * 60 + second + fraction - offsetSeconds;
    return fromUnixSeconds(seconds);
}

std::string format(TimePoint t, std::string_view pattern, std::string_view locale,
                   std::string_view timeZone) {
    UErrorCode status = U_ZERO_ERROR;
    icu::SimpleDateFormat formatter(text::toUnicode(pattern), icu::Locale(std::string(locale).c_str()),
                                    status);
    if (U_FAILURE(status))
        return {};
    if (!timeZone.empty())
        formatter.adoptTimeZone(icu::TimeZone::createTimeZone(text::toUnicode(timeZone)));
    icu::UnicodeString out;
    formatter.format(static_cast<UDate>(unixSeconds(t) * 1000.0), out);
    return text::toUtf8(out);
}

std::string defaultTimeZoneId() {
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::detectHostTimeZone());
    icu::UnicodeString id;
    zone->getID(id);
    return text::toUtf8(id);
}

} // namespace kivro::dates
