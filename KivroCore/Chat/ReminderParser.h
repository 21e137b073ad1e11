#pragma once

#include "KivroCore/Chat/Reminder.h"
#include "KivroCore/Support/Calendar.h"

#include <optional>
#include <string>
#include <string_view>

namespace kivro {

// Turns one typed English sentence ("remind me at 5 to stretch") into a reminder, into a request
// for a time, or into nothing when the sentence asks for no reminder. Each recognised phrase is cut
// out of the sentence; what is left becomes the reminder's text. Stateless and deterministic for a
// given text, moment and calendar.
class ReminderParser final {
public:
    struct Result {
        enum class Kind { reminder, needsTime };

        Kind kind;
        // The complete reminder (kind reminder).
        std::optional<Reminder> reminder;
        // The cleaned text (kind needsTime), for the caller's follow-up question.
        std::string text;

        static Result makeReminder(Reminder r) { return {Kind::reminder, std::move(r), {}}; }
        static Result needsTime(std::string text) { return {Kind::needsTime, std::nullopt, std::move(text)}; }
        bool operator==(const Result&) const = default;
    };

    ReminderParser() = delete;

    static std::optional<Result> parse(std::string_view text, TimePoint now, const Calendar& calendar);
};

} // namespace kivro
