#pragma once

#include "KivroCore/Support/Calendar.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kivro {

// A reminder as the "add_reminder" tool sends it to the app, in the JSON form of the reminders file:
// "id" (UUID text), "text", "due" (seconds since 2001), "repeats" only when it repeats, "done".
struct MCPReminder {
    std::string id;
    std::string text;
    TimePoint due;
    std::optional<nlohmann::json> repeats;  // the repeat rule in the reminders file's form
    std::optional<std::string> repeatLabel; // "Every day", "Every weekday", "Every Monday", ...
    bool done = false;

    static std::string newID();
    nlohmann::json json() const;
};

// Reads a typed request such as "remind me to call Yuki at 3pm" into a reminder; nothing when the
// text asks for no reminder or names no time.
using MCPReminderParser =
    std::function<std::optional<MCPReminder>(std::string_view text, TimePoint now, const Calendar& calendar)>;

} // namespace kivro
