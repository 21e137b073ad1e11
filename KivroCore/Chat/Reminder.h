#pragma once

#include "KivroCore/Support/Calendar.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kivro {

// A reminder object that cannot be read; what() says why.
class ReminderDecodeError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One reminder the user set in plain language. In JSON (the reminders file and the object the MCP
// tool sends): "id" (upper-case UUID), "text", "due" (seconds since 2001), "repeats" only when it
// repeats, "done".
struct Reminder {
    class Repeat final {
    public:
        enum class Kind { daily, weekdays, weekly };

        static Repeat daily() { return Repeat(Kind::daily, 0); }
        static Repeat weekdays() { return Repeat(Kind::weekdays, 0); }
        // 1 Sunday ... 7 Saturday.
        static Repeat weekly(int weekday) { return Repeat(Kind::weekly, weekday); }

        Kind kind() const { return m_kind; }
        int weekday() const { return m_weekday; }

        bool matches(int weekday) const;
        // "Every day", "Every weekday", "Every " + the weekday's name in the user's locale; a weekday
        // outside 1...7 (only a hand-edited file has one) gives "Every week".
        std::string label() const;
        // The same in an explicit ICU locale ("en_US").
        std::string label(std::string_view locale) const;

        nlohmann::json toJson() const;
        // Throws ReminderDecodeError.
        static Repeat fromJson(const nlohmann::json& json);

        bool operator==(const Repeat& other) const {
            return m_kind == other.m_kind && (m_kind != Kind::weekly || m_weekday == other.m_weekday);
        }

    private:
        Repeat(Kind kind, int weekday) : m_kind(kind), m_weekday(weekday) {}
        Kind m_kind;
        int m_weekday;
    };

    std::string id;
    std::string text;
    TimePoint due;
    std::optional<Repeat> repeats;
    bool done = false;

    Reminder(std::string id, std::string text, TimePoint due, std::optional<Repeat> repeats = std::nullopt,
             bool done = false)
        : id(std::move(id)), text(std::move(text)), due(due), repeats(std::move(repeats)), done(done) {}

    bool operator==(const Reminder&) const = default;

    // A random version-4 UUID in upper case.
    static std::string newID();

    // The first moment strictly after `after`, on a day the rule allows, at the hour and minute of
    // `due` (second 0). Nothing for a one-shot reminder or when no day in 15 matches.
    std::optional<TimePoint> nextOccurrence(TimePoint after, const Calendar& calendar) const;

    nlohmann::json toJson() const;
    // Throws ReminderDecodeError naming the first problem.
    static Reminder fromJson(const nlohmann::json& json);
};

// The reminders file read element by element: the reminders that could be read, and whether anything
// (the whole text or one element) could not.
struct ReminderList {
    std::vector<Reminder> reminders;
    bool damaged = false;

    // Never throws. A truncated file keeps its complete leading elements.
    static ReminderList decode(std::string_view bytes);
    // Compact, one line, no line break at the end.
    static std::string encode(const std::vector<Reminder>& reminders);
};

// The body of the one notice for `count` reminders that fell due together, `firstTexts` the texts
// of the first few: those, one a line, then how many more ("and 9 more").
std::string remindersDueTogether(const std::vector<std::string>& firstTexts, std::size_t count);

// The due time as the chat's reminder row shows it: "Today at 5:00 PM", "Tomorrow at ...", "Every day
// at ...", or the weekday, day, month and time. `locale` is an ICU locale id; empty is the user's.
// `timeOfDay` writes the hour and minute (in the calendar's zone) as the rest of the app does; absent,
// the locale's short time style.
std::string reminderDueLabel(const Reminder& reminder, TimePoint now, const Calendar& calendar,
                             std::string_view locale = {},
                             const std::function<std::string(int hour, int minute)>& timeOfDay = {});

} // namespace kivro
