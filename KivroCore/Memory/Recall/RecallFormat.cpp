#include "KivroCore/Memory/Recall/RecallFormat.h"

#include "KivroCore/Support/DueDate.h"
#include "KivroCore/Text/Unicode.h"

#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <cmath>

namespace kivro {

namespace {

icu::Locale localeFor(const std::string& id) {
    return id.empty() ? icu::Locale::getDefault() : icu::Locale(id.c_str());
}

std::unique_ptr<icu::DateFormat> fromSkeleton(const icu::Locale& where, const char* skeleton) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(where, status));
    if (U_FAILURE(status) || !generator)
        return nullptr;
    icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(skeleton), status);
    if (U_FAILURE(status))
        return nullptr;
    auto format = std::make_unique<icu::SimpleDateFormat>(pattern, where, status);
    if (U_FAILURE(status))
        return nullptr;
    return format;
}

} // namespace

RecallFormat::RecallFormat(Calendar calendar, std::string locale)
    : m_calendar(std::move(calendar)), m_locale(std::move(locale)) {}
RecallFormat::~RecallFormat() = default;
RecallFormat::RecallFormat(RecallFormat&&) noexcept = default;
RecallFormat& RecallFormat::operator=(RecallFormat&&) noexcept = default;

icu::DateFormat* RecallFormat::formatter(Kind kind) const {
    auto found = m_formatters.find(kind);
    if (found != m_formatters.end())
        return found->second.get();
    icu::Locale where = localeFor(m_locale);
    std::unique_ptr<icu::DateFormat> made;
    switch (kind) {
    case Kind::weekdayTime:
        made = fromSkeleton(where, "EEEjmm");
        break;
    case Kind::dayTime:
        made = fromSkeleton(where, "EEEdMMMjmm");
        break;
    case Kind::dayName:
        made = fromSkeleton(where, "EEEdMMM");
        break;
    case Kind::hourMinute:
        made = fromSkeleton(where, "HHmm");
        break;
    case Kind::shortTime:
        made.reset(icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, where));
        break;
    case Kind::dateTime:
        made.reset(icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium, icu::DateFormat::kShort,
                                                           where));
        break;
    case Kind::date:
        made.reset(icu::DateFormat::createDateInstance(icu::DateFormat::kMedium, where));
        break;
    case Kind::weekday: {
        UErrorCode status = U_ZERO_ERROR;
        auto format = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString("EEEE"), where, status);
        if (U_SUCCESS(status))
            made = std::move(format);
        break;
    }
    }
    if (made) {
        std::unique_ptr<icu::TimeZone> zone(
            icu::TimeZone::createTimeZone(text::toUnicode(m_calendar.timeZoneId())));
        made->setTimeZone(*zone);
    }
    return (m_formatters[kind] = std::move(made)).get();
}

std::string RecallFormat::format(Kind kind, TimePoint t) const {
    icu::DateFormat* format = formatter(kind);
    double millis = dates::unixSeconds(t) * 1000.0;
    if (!format || !std::isfinite(millis))
        return {};
    icu::UnicodeString out;
    format->format(millis, out);
    return text::toUtf8(out);
}

std::string RecallFormat::weekdayTime(TimePoint t) const {
    return format(Kind::weekdayTime, t);
}
std::string RecallFormat::dayTime(TimePoint t) const {
    return format(Kind::dayTime, t);
}
std::string RecallFormat::dayName(TimePoint t) const {
    return format(Kind::dayName, t);
}
std::string RecallFormat::shortTime(TimePoint t) const {
    return format(Kind::shortTime, t);
}
std::string RecallFormat::dateTime(TimePoint t) const {
    return format(Kind::dateTime, t);
}
std::string RecallFormat::dueDate(TimePoint due) const {
    if (!kivro::dueDate::isCalendarDate(due))
        return dateTime(due);
    return format(Kind::date, kivro::dueDate::start(due, m_calendar));
}
std::string RecallFormat::weekday(TimePoint t) const {
    return format(Kind::weekday, t);
}
std::string RecallFormat::hourMinute(TimePoint t) const {
    return format(Kind::hourMinute, t);
}

} // namespace kivro
