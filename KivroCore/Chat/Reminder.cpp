#include "KivroCore/Chat/Reminder.h"

#include "KivroCore/Mascot/JsonNumbers.h"
#include "KivroCore/Text/Unicode.h"

#include <unicode/datefmt.h>
#include <unicode/dtfmtsym.h>
#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace kivro {

namespace {

using Json = nlohmann::json;

constexpr int kDaysToSearch = 15;

icu::Locale localeFor(std::string_view id) {
    return id.empty() ? icu::Locale::getDefault() : icu::Locale(std::string(id).c_str());
}

bool isCanonicalUUID(std::string_view text) {
    if (text.size() != 36)
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        if (hyphen ? text[i] != '-' : !std::isxdigit(static_cast<unsigned char>(text[i])))
            return false;
    }
    return true;
}

const Json& required(const Json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end())
        throw ReminderDecodeError(std::string("No value associated with key \"") + key + "\".");
    return *it;
}

void ensureObject(const Json& json, const char* what) {
    if (!json.is_object())
        throw ReminderDecodeError(std::string("Expected to decode an object for ") + what + ".");
}

// The elements of a top-level JSON array, found by bracket depth without parsing them, so one bad
// element (a number out of range, broken UTF-8) does not hide the others. A cut-off last element is
// left out.
std::vector<std::string_view> topLevelElements(std::string_view bytes) {
    std::vector<std::string_view> out;
    std::size_t i = bytes.find_first_not_of(" \t\r\n");
    if (i == std::string_view::npos || bytes[i] != '[')
        return out;
    ++i;
    std::size_t start = std::string_view::npos;
    int depth = 0;
    bool inString = false;
    for (; i < bytes.size(); ++i) {
        char c = bytes[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (start == std::string_view::npos) {
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',')
                continue;
            if (c == ']')
                break;
            start = i;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            if (depth == 0) {
                out.push_back(bytes.substr(start, i - start));
                return out;
            }
            --depth;
        } else if (c == ',' && depth == 0) {
            out.push_back(bytes.substr(start, i - start));
            start = std::string_view::npos;
        }
    }
    return out;
}

} // namespace

bool Reminder::Repeat::matches(int weekday) const {
    switch (m_kind) {
    case Kind::daily:
        return true;
    case Kind::weekdays:
        return weekday >= 2 && weekday <= 6;
    case Kind::weekly:
        return weekday == m_weekday;
    }
    return false;
}

std::string Reminder::Repeat::label() const {
    return label({});
}

std::string Reminder::Repeat::label(std::string_view locale) const {
    switch (m_kind) {
    case Kind::daily:
        return "Every day";
    case Kind::weekdays:
        return "Every weekday";
    case Kind::weekly:
        break;
    }
    if (m_weekday < 1 || m_weekday > 7)
        return "Every week";
    UErrorCode status = U_ZERO_ERROR;
    icu::DateFormatSymbols symbols(localeFor(locale), status);
    int32_t count = 0;
    const icu::UnicodeString* names = symbols.getWeekdays(count);
    // ICU's list starts with an empty entry, so Sunday (1) is at index 1.
    if (U_FAILURE(status) || !names || m_weekday >= count)
        return "Every week";
    return "Every " + text::toUtf8(names[m_weekday]);
}

Json Reminder::Repeat::toJson() const {
    switch (m_kind) {
    case Kind::daily:
        return {{"daily", Json::object()}};
    case Kind::weekdays:
        return {{"weekdays", Json::object()}};
    case Kind::weekly:
        break;
    }
    return {{"weekly", {{"weekday", m_weekday}}}};
}

Reminder::Repeat Reminder::Repeat::fromJson(const Json& json) {
    ensureObject(json, "\"repeats\"");
    // Members of other names are ignored, so a rule written by a newer version still reads.
    int present = 0;
    for (const char* key : {"daily", "weekdays", "weekly"})
        present += json.contains(key) ? 1 : 0;
    if (present != 1)
        throw ReminderDecodeError("Invalid number of keys found, expected one.");
    if (auto it = json.find("daily"); it != json.end()) {
        ensureObject(*it, "\"daily\"");
        return daily();
    }
    if (auto it = json.find("weekdays"); it != json.end()) {
        ensureObject(*it, "\"weekdays\"");
        return weekdays();
    }
    const Json& weekly = json.at("weekly");
    ensureObject(weekly, "\"weekly\"");
    auto weekday = jsonnumbers::exactInt64(required(weekly, "weekday"));
    if (!weekday || *weekday < INT32_MIN || *weekday > INT32_MAX)
        throw ReminderDecodeError("Expected to decode Int for \"weekday\".");
    return Repeat::weekly(static_cast<int>(*weekday));
}

std::string Reminder::newID() {
    std::array<unsigned char, 16> bytes;
    // The kernel's random source through the C library, so that the MCP command, which makes ids,
    // loads no crypto library at its start.
    ::arc4random_buf(bytes.data(), bytes.size());
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40); // version 4
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
    std::string out;
    char hex[3];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            out += '-';
        std::snprintf(hex, sizeof hex, "%02X", bytes[i]);
        out += hex;
    }
    return out;
}

std::optional<TimePoint> Reminder::nextOccurrence(TimePoint after, const Calendar& calendar) const {
    if (!repeats)
        return std::nullopt;
    Calendar::Components time = calendar.components(due);
    int hour = time.month == 0 ? 9 : time.hour;
    int minute = time.month == 0 ? 0 : time.minute;
    if (!std::isfinite(dates::unixSeconds(after)) || calendar.components(after).month == 0)
        return std::nullopt;
    TimePoint day = calendar.startOfDay(after);
    for (int i = 0; i < kDaysToSearch; ++i) {
        if (auto candidate = calendar.dateBySettingTime(day, hour, minute, 0)) {
            if (*candidate > after && repeats->matches(calendar.components(*candidate).weekday))
                return candidate;
        }
        auto next = calendar.addingDays(day, 1);
        if (!next)
            return std::nullopt;
        day = *next;
    }
    return std::nullopt;
}

Json Reminder::toJson() const {
    Json out = {{"id", id}, {"text", text}, {"due", dates::referenceSeconds(due)}, {"done", done}};
    if (repeats)
        out["repeats"] = repeats->toJson();
    return out;
}

Reminder Reminder::fromJson(const Json& json) {
    ensureObject(json, "a reminder");
    const Json& id = required(json, "id");
    if (!id.is_string() || !isCanonicalUUID(id.get_ref<const std::string&>()))
        throw ReminderDecodeError("Attempted to decode UUID from invalid UUID string.");
    const Json& text = required(json, "text");
    if (!text.is_string())
        throw ReminderDecodeError("Expected to decode String for \"text\".");
    auto due = jsonnumbers::finiteDouble(required(json, "due"));
    if (!due)
        throw ReminderDecodeError("Expected to decode Double for \"due\".");
    const Json& done = required(json, "done");
    if (!done.is_boolean())
        throw ReminderDecodeError("Expected to decode Bool for \"done\".");
    std::optional<Repeat> repeats;
    if (auto it = json.find("repeats"); it != json.end() && !it->is_null())
        repeats = Repeat::fromJson(*it);
    return Reminder(text::uppercased(id.get<std::string>()), text.get<std::string>(),
                    dates::fromReferenceSeconds(*due), repeats, done.get<bool>());
}

ReminderList ReminderList::decode(std::string_view bytes) {
    ReminderList list;
    auto readElement = [&list](const Json& element) {
        try {
            list.reminders.push_back(Reminder::fromJson(element));
        } catch (const ReminderDecodeError&) {
            list.damaged = true;
        }
    };
    Json whole = Json::parse(bytes, nullptr, false);
    if (whole.is_array()) {
        for (const Json& element : whole)
            readElement(element);
        return list;
    }
    list.damaged = true;
    if (!whole.is_discarded())
        return list;
    for (std::string_view element : topLevelElements(bytes)) {
        Json parsed = Json::parse(element, nullptr, false);
        if (parsed.is_discarded())
            continue;
        readElement(parsed);
    }
    return list;
}

std::string ReminderList::encode(const std::vector<Reminder>& reminders) {
    Json out = Json::array();
    for (const Reminder& reminder : reminders)
        out.push_back(reminder.toJson());
    return out.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string remindersDueTogether(const std::vector<std::string>& firstTexts, std::size_t count) {
    std::string out;
    for (const std::string& text : firstTexts) {
        if (!out.empty())
            out += '\n';
        out += text;
    }
    if (count > firstTexts.size())
        out += (out.empty() ? "" : "\n") + std::string("and ") + std::to_string(count - firstTexts.size()) +
               " more";
    return out;
}

std::string reminderDueLabel(const Reminder& reminder, TimePoint now, const Calendar& calendar,
                             std::string_view locale,
                             const std::function<std::string(int hour, int minute)>& timeOfDay) {
    icu::Locale where = localeFor(locale);
    std::unique_ptr<icu::TimeZone> zone(
        icu::TimeZone::createTimeZone(text::toUnicode(calendar.timeZoneId())));
    UDate when = dates::unixSeconds(reminder.due) * 1000.0;
    auto formatWith = [&](icu::DateFormat* format) {
        if (!format)
            return std::string();
        format->setTimeZone(*zone);
        icu::UnicodeString out;
        format->format(when, out);
        return text::toUtf8(out);
    };
    std::string time;
    if (timeOfDay) {
        const Calendar::Components at = calendar.components(reminder.due);
        time = timeOfDay(at.hour, at.minute);
    } else {
        std::unique_ptr<icu::DateFormat> timeFormat(
            icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, where));
        time = formatWith(timeFormat.get());
    }
    if (reminder.repeats)
        return reminder.repeats->label(locale) + " at " + time;
    if (calendar.isSameDay(reminder.due, now))
        return "Today at " + time;
    if (auto tomorrow = calendar.addingDays(now, 1); tomorrow && calendar.isSameDay(reminder.due, *tomorrow))
        return "Tomorrow at " + time;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(where, status));
    if (U_FAILURE(status))
        return time;
    const bool ownTime = static_cast<bool>(timeOfDay);
    icu::UnicodeString pattern =
        generator->getBestPattern(icu::UnicodeString(ownTime ? "EEEEdMMM" : "EEEEdMMMjmm"), status);
    icu::SimpleDateFormat format(pattern, where, status);
    if (U_FAILURE(status))
        return time;
    return ownTime ? formatWith(&format) + ", " + time : formatWith(&format);
}

} // namespace kivro
