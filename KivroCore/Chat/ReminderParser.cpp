#include "KivroCore/Chat/ReminderParser.h"

#include "KivroCore/Text/Regex.h"
#include "KivroCore/Text/Unicode.h"

#include <unicode/brkiter.h>

#include <charconv>
#include <cmath>
#include <map>
#include <vector>

namespace kivro {

namespace {

using text::Regex;
using Groups = std::vector<std::optional<std::string>>;

// Compiled once per process: every chat line goes through all of them.
struct Patterns {
    static Regex make(const char* pattern) { return Regex(pattern, Regex::CaseInsensitive); }

    Regex trigger = make(R"(^(?:please\s+)?(?:can you\s+)?(?:remind me|set a reminder|reminder)\b[:,]?)");
    Regex relative =
        make(R"(\bin\s+(\d+|an?|one|two|three|four|five|ten|fifteen|twenty|thirty|forty-?five|half )"
             R"(an?)\s*(minutes?|mins?|hours?|hrs?)\b)");
    Regex every = make(R"(\bevery\s+(day|weekday|morning|evening|night|sunday|monday|tuesday|wednesday|)"
                       R"(thursday|friday|saturday)s?\b)");
    Regex daily = make(R"(\b(?:daily|every single day)\b)");
    Regex onWeekdays = make(R"(\bon weekdays\b)");
    Regex clock = make(R"(\bat\s+(noon|midnight|(\d{1,2})(?:[:.](\d{2}))?\s*(a\.?m\.?|p\.?m\.?)?)(?=\W|$))");
    Regex bareClock = make(R"(\b()(\d{1,2})(?:[:.](\d{2}))?\s*(a\.?m\.?|p\.?m\.?)(?=\W|$))");
    Regex dayWord = make(R"(\b(today|tonight|tomorrow)\b)");
    Regex weekday = make(R"(\b(?:on\s+|next\s+|this\s+)?(sunday|monday|tuesday|wednesday|thursday|friday|)"
                         R"(saturday)\b)");
    Regex partOfDay = make(R"(\b(?:in the\s+|this\s+)?(morning|afternoon|evening)\b)");
    Regex spaces = make(R"(\s{2,})");
    // "for" belongs here too: "set a reminder for 7:30pm" leaves only "for", which is no task.
    Regex filler = make(R"(^(?:to|that|about|for|i need to|i have to|i should)(?:\s+|$))");
    Regex trailing = make(R"([\s.!?,]+$)");
};

const Patterns& patterns() {
    static const Patterns instance;
    return instance;
}

const std::map<std::string, double>& numberWords() {
    static const std::map<std::string, double> words = {
        {"a", 1},       {"an", 1},          {"one", 1},        {"two", 2},      {"three", 3},
        {"four", 4},    {"five", 5},        {"ten", 10},       {"fifteen", 15}, {"twenty", 20},
        {"thirty", 30}, {"forty-five", 45}, {"fortyfive", 45}, {"half a", 0.5}, {"half an", 0.5}};
    return words;
}

constexpr std::array<const char*, 7> kWeekdays = {"sunday",   "monday", "tuesday", "wednesday",
                                                  "thursday", "friday", "saturday"};

int weekdayNumber(const std::string& lowered) {
    for (std::size_t i = 0; i < kWeekdays.size(); ++i)
        if (lowered == kWeekdays[i])
            return static_cast<int>(i) + 1;
    return 0;
}

// Cuts the first match out of `text` (leaving one space) and answers its groups; a group that took
// no part or matched nothing is absent.
std::optional<Groups> take(const Regex& pattern, icu::UnicodeString& text) {
    std::optional<text::RegexMatch> match;
    try {
        match = pattern.firstMatchUtf16(text);
    } catch (const text::RegexError&) {
        return std::nullopt;
    }
    if (!match)
        return std::nullopt;
    Groups groups;
    for (std::size_t i = 0; i <= match->groupCount(); ++i) {
        auto range = match->range(i);
        if (!range || range->length == 0)
            groups.emplace_back();
        else
            groups.emplace_back(text::toUtf8(text.tempSubString(range->location, range->length)));
    }
    text.replace(match->range().location, match->range().length, icu::UnicodeString(u" "));
    return groups;
}

std::string group(const Groups& groups, std::size_t index) {
    return index < groups.size() && groups[index] ? *groups[index] : std::string();
}

// Decimal ASCII digits only; anything else is not a number here.
std::optional<double> decimalNumber(const std::string& digits) {
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    double value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<int> decimalInteger(const std::string& digits) {
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    int value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return value;
}

std::string upperCasedFirstCharacter(const icu::UnicodeString& text) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> characters(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || text.isEmpty())
        return text::toUtf8(text);
    characters->setText(text);
    int32_t end = characters->following(0);
    if (end == icu::BreakIterator::DONE)
        end = text.length();
    icu::UnicodeString first(text, 0, end);
    first.toUpper(icu::Locale::getRoot());
    return text::toUtf8(first + text.tempSubString(end));
}

std::string cleanTask(icu::UnicodeString text) {
    const Patterns& p = patterns();
    text = p.spaces.replaceAllUtf16(text, u" ");
    // White space, line breaks and commas at both ends.
    auto isCut = [](UChar32 c) { return c == ',' || u_isUWhiteSpace(c); };
    int32_t start = 0;
    while (start < text.length() && isCut(text.char32At(start)))
        start = text.moveIndex32(start, 1);
    int32_t end = text.length();
    while (end > start && isCut(text.char32At(text.moveIndex32(end, -1))))
        end = text.moveIndex32(end, -1);
    text = icu::UnicodeString(text, start,
                              end - start); // a copy: a temporary alias cannot be assigned to its own source
    if (auto filler = p.filler.firstMatchUtf16(text))
        text.remove(filler->range().location, filler->range().length);
    if (auto tail = p.trailing.firstMatchUtf16(text))
        text.remove(tail->range().location, tail->range().length);
    std::string out = upperCasedFirstCharacter(text);
    return out.empty() ? "Reminder" : out;
}

struct Hour {
    int value = 0;
    bool ambiguous = false;
};

} // namespace

std::optional<ReminderParser::Result> ReminderParser::parse(std::string_view input, TimePoint now,
                                                            const Calendar& calendar) {
    const Patterns& p = patterns();
    icu::UnicodeString work = text::toUnicode(text::trimmed(input));

    if (!take(p.trigger, work))
        return std::nullopt;

    std::optional<double> offset;
    if (auto relative = take(p.relative, work)) {
        std::string amountText = group(*relative, 1);
        std::string lowered = text::lowercased(amountText);
        std::string withoutHyphens = lowered;
        std::erase(withoutHyphens, '-');
        double amount = 1;
        if (auto number = decimalNumber(amountText))
            amount = *number;
        else if (auto it = numberWords().find(withoutHyphens); it != numberWords().end())
            amount = it->second;
        else if (auto it2 = numberWords().find(lowered); it2 != numberWords().end())
            amount = it2->second;
        offset = amount * (text::lowercased(group(*relative, 2)).starts_with("h") ? 3600.0 : 60.0);
    }

    std::optional<Reminder::Repeat> repeats;
    std::optional<int> defaultHour;
    if (auto every = take(p.every, work)) {
        std::string what = text::lowercased(group(*every, 1));
        if (what == "day") {
            repeats = Reminder::Repeat::daily();
        } else if (what == "weekday") {
            repeats = Reminder::Repeat::weekdays();
        } else if (what == "morning") {
            repeats = Reminder::Repeat::daily();
            defaultHour = 9;
        } else if (what == "evening") {
            repeats = Reminder::Repeat::daily();
            defaultHour = 18;
        } else if (what == "night") {
            repeats = Reminder::Repeat::daily();
            defaultHour = 21;
        } else {
            repeats = Reminder::Repeat::weekly(weekdayNumber(what));
        }
    } else if (take(p.daily, work)) {
        repeats = Reminder::Repeat::daily();
    } else if (take(p.onWeekdays, work)) {
        repeats = Reminder::Repeat::weekdays();
    }

    std::optional<int> clockHour;
    int minute = 0;
    std::string meridiem;
    auto clock = take(p.clock, work);
    if (!clock)
        clock = take(p.bareClock, work);
    if (clock) {
        std::string what = text::lowercased(group(*clock, 1));
        if (what == "noon") {
            clockHour = 12;
            meridiem = "pm";
        } else if (what == "midnight") {
            clockHour = 0;
            meridiem = "am";
        } else if (auto hour = decimalInteger(group(*clock, 2))) {
            clockHour = *hour;
            minute = decimalInteger(group(*clock, 3)).value_or(0);
            meridiem = text::lowercased(group(*clock, 4));
        }
    }

    int dayOffset = 0;
    bool explicitDay = false;
    bool tonight = false;
    bool saidDayWord = false;
    if (auto day = take(p.dayWord, work)) {
        saidDayWord = true;
        std::string what = text::lowercased(group(*day, 1));
        if (what == "tomorrow") {
            dayOffset = 1;
            explicitDay = true;
        } else if (what == "tonight") {
            tonight = true;
            if (!defaultHour)
                defaultHour = 20;
        }
    }

    int weekday = 0;
    if (auto named = take(p.weekday, work))
        weekday = weekdayNumber(text::lowercased(group(*named, 1)));
    if (weekday)
        explicitDay = true;

    if (auto part = take(p.partOfDay, work)) {
        std::string what = text::lowercased(group(*part, 1));
        defaultHour = what == "morning" ? 9 : what == "afternoon" ? 14 : 18;
    }

    std::string task = cleanTask(work);

    if (offset) {
        TimePoint due = now + std::chrono::duration<double>(*offset);
        // An amount too large for any calendar names no moment.
        if (calendar.components(due).month == 0)
            return std::nullopt;
        return Result::makeReminder(Reminder(Reminder::newID(), task, due));
    }

    Hour hour;
    if (clockHour) {
        hour.value = *clockHour;
        if (!meridiem.empty()) {
            if (meridiem.starts_with("p") && hour.value < 12)
                hour.value += 12;
            if (meridiem.starts_with("a") && hour.value == 12)
                hour.value = 0;
        } else if (hour.value < 13) {
            if (tonight) {
                if (hour.value != 12)
                    hour.value += 12;
            } else {
                hour.ambiguous = hour.value != 0;
            }
        }
    } else {
        if (weekday || saidDayWord || repeats)
            hour.value = defaultHour.value_or(9);
        else if (defaultHour)
            hour.value = *defaultHour;
        else
            return Result::needsTime(task);
        if (tonight && hour.value < 12)
            hour.value += 12;
    }
    int shiftedHour = hour.ambiguous && hour.value >= 1 && hour.value <= 6 ? hour.value + 12 : hour.value;

    if (repeats) {
        TimePoint anchor = calendar.dateBySettingTime(now, shiftedHour, minute, 0).value_or(now);
        Reminder reminder(Reminder::newID(), task, anchor, repeats);
        auto due = reminder.nextOccurrence(now, calendar);
        if (!due)
            return std::nullopt;
        reminder.due = *due;
        return Result::makeReminder(std::move(reminder));
    }

    TimePoint today = calendar.startOfDay(now);
    if (explicitDay) {
        TimePoint base = calendar.addingDays(today, dayOffset).value_or(today);
        TimePoint day = base;
        if (weekday) {
            TimePoint candidate = base;
            for (int i = 0; i < 8; ++i) {
                auto moment = calendar.dateBySettingTime(candidate, hour.value, minute, 0);
                if (calendar.components(candidate).weekday == weekday && moment && *moment > now) {
                    day = candidate;
                    break;
                }
                auto next = calendar.addingDays(candidate, 1);
                if (!next)
                    break;
                candidate = *next;
            }
        }
        auto due = calendar.dateBySettingTime(day, shiftedHour, minute, 0);
        if (!due)
            return std::nullopt;
        return Result::makeReminder(Reminder(Reminder::newID(), task, *due));
    }

    std::vector<int> candidates{hour.value};
    if (hour.ambiguous && hour.value < 12)
        candidates.push_back(hour.value + 12);
    for (int candidate : candidates) {
        auto due = calendar.dateBySettingTime(today, candidate, minute, 0);
        if (due && *due > now)
            return Result::makeReminder(Reminder(Reminder::newID(), task, *due));
    }
    auto tomorrow = calendar.addingDays(today, 1);
    auto due = tomorrow ? calendar.dateBySettingTime(*tomorrow, candidates.front(), minute, 0) : std::nullopt;
    if (!due)
        return std::nullopt;
    return Result::makeReminder(Reminder(Reminder::newID(), task, *due));
}

} // namespace kivro
