#pragma once

#include "Kivro/Base/CalendarEvent.h"
#include "Kivro/Chat/ChatSources.h"
#include "KivroCore/Agents/AgentSession.h"
#include "KivroCore/Chat/Reminder.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace kivro {

// The user's moment as the AI service sees it: time and zone, coming events, open reminders,
// coding-agent sessions and the focus timer. Sent as "context" with every chat and brief request.
class ChatContext final {
public:
    ChatContext() = delete;

    static constexpr std::size_t kEvents = 8;
    static constexpr std::size_t kReminders = 10;
    static constexpr std::size_t kAgents = 6;
    static constexpr std::size_t kTitleLength = 80;
    static constexpr std::size_t kReminderLength = 120;

    struct Inputs {
        TimePoint now;
        std::string timeZone;
        std::vector<CalendarEvent> events;
        // Open reminders, earliest due first.
        std::vector<Reminder> reminders;
        std::vector<AgentSession> sessions;
        ChatSources::Focus focus;
    };

    // The six members "now", "timezone", "calendar", "reminders", "agents", "focus".
    static nlohmann::json build(const Inputs& inputs);
};

} // namespace kivro
